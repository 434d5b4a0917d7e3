// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/common/DrivesLetterMemory.h"

#include "platform/Registry.h"

#include <exception>

namespace platform {

namespace {

// Remembers drive letters in the settings store, one string value per letter from A to Z. Each
// load or store opens the key, does its work and closes it again, so no key stays open between
// calls. Failures of the store end here: the caller gets what could be read, or the change is
// dropped.
class RegistryLetterMemory : public DriveLetterMemory {
public:
    QHash<QChar, QString> load() override
    {
        QHash<QChar, QString> out;
        try {
            TRegistry reg;
            if (!reg.OpenKey(QString::fromLatin1(kDriveLettersKey), false))
                return out;
            for (char c = 'A'; c <= 'Z'; ++c) {
                const QString name(QChar::fromLatin1(c));
                if (!reg.ValueExists(name))
                    continue;
                // The inner try confines a bad value to its own letter: if D cannot be read, E to
                // Z are still loaded.
                try {
                    const QString id = reg.ReadString(name);
                    if (!id.isEmpty())
                        out.insert(QChar::fromLatin1(c), id);
                } catch (const std::exception&) {
                    // a value of another type is not ours: leave the letter free
                }
            }
            reg.CloseKey();
        } catch (const std::exception&) {
            // no store: letters are then only kept while the program runs
        }
        return out;
    }

    void store(QChar letter, const QString& identity) override
    {
        try {
            TRegistry reg;
            if (!reg.OpenKey(QString::fromLatin1(kDriveLettersKey), true))
                return;
            // Deleting makes the next load skip the letter, as for one never stored.
            if (identity.isEmpty())
                reg.DeleteValue(QString(letter));
            else
                reg.WriteString(QString(letter), identity);
            reg.CloseKey();
        } catch (const std::exception&) {
        }
    }
};

} // namespace

std::shared_ptr<DriveLetterMemory> makeRegistryLetterMemory()
{
    return std::make_shared<RegistryLetterMemory>();
}

} // namespace platform
