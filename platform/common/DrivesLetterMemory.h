// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which letter each drive had, so that a drive that comes back gets it again.
#include <QChar>
#include <QHash>
#include <QString>

#include <memory>

namespace platform {

class DriveLetterMemory {
public:
    virtual ~DriveLetterMemory() = default;
    virtual QHash<QChar, QString> load() = 0;                          // letter -> drive identity
    virtual void store(QChar letter, const QString& identity) = 0;     // empty identity forgets it
};

// Kept in the process only; tests look at what was stored.
class InMemoryLetterMemory : public DriveLetterMemory {
public:
    QHash<QChar, QString> letters;
    int loads = 0;
    int stores = 0;

    QHash<QChar, QString> load() override { ++loads; return letters; }
    void store(QChar letter, const QString& identity) override
    {
        ++stores;
        if (identity.isEmpty())
            letters.remove(letter);
        else
            letters.insert(letter, identity);
    }
};

// The user's settings store, key "\Software\Velmora_Danet\Kiblor Drive Letters",
// one string value per letter.
std::shared_ptr<DriveLetterMemory> makeRegistryLetterMemory();

inline constexpr const char* kDriveLettersKey = "\\Software\\Velmora_Danet\\Kiblor Drive Letters";

} // namespace platform
