// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog's texts from the language file, and the About text.
#include "settings/Product.h"
#include "platform/Desktop.h"
#include "platform/HostInfo.h"
#include "settings/Config.h"
#include "settings/IniFile.h"
#include "settings/LanguageLookup.h"

#include <QComboBox>

namespace {

// Fills the settings dialog with the language file's texts and builds the About text. AboutNotice
// falls back line by line to built-in French, while Charge_int_txt takes the captions as a set:
// one gate entry decides whether they are touched at all. The About text is set before that gate,
// so it appears either way. Past the gate, a phrase the file lacks shows up as this ### marker in
// its control.
const QString kMissing = QStringLiteral("###");
constexpr int kResolveTimeoutMs = 1000;

} // namespace

// A null ini is allowed and gives the built-in lines, so the notice can be had without a language
// file.
QString TConfiguration::AboutNotice(const TIniFile* ini)
{
    // Unlike the dialog's captions, each line keeps its own default.
    auto line = [ini](const char* phrase, const QString& def) {
        // The double quotes are part of the key, so an entry written without them in the file is
        // not found.
        return ini ? ini->ReadString(QStringLiteral("Language"), u'"' + QString::fromUtf8(phrase) + u'"', def) : def;
    };
    return QString::fromLatin1(ProductCaption)
        + QStringLiteral("\n\n") + line("Licence notice", QStringLiteral("Logiciel libre sous licence GNU GPL version 3 ou ultérieure, fourni tel quel, sans aucune garantie."))
        + QStringLiteral("\n\n") + line("Author notice", QStringLiteral("Écrit par l'équipe Dorvane."))
        + QStringLiteral("\n\n") + line("Contact notice", QStringLiteral("Contact : dorvane@example.org"))
        + u'\n';
}

void TConfiguration::Charge_int_txt()
{
    const TIniFile ini(LanguageFilePath());

    // Rebuilt from the start at every showing: one host line, never more.
    QString about = AboutNotice(&ini);
    const QString host = platform::HostName();
    // An empty host name skips the address lookup as well; an empty address leaves the host line
    // without its IP part.
    if (!host.isEmpty()) {
        about += u'\n' + host;
        const QString ip = platform::HostIPv4(host, kResolveTimeoutMs);
        if (!ip.isEmpty())
            about += QStringLiteral("   @ IP: ") + ip;
    }
    ctrl_about->setText(about);

    // Keys are the phrases with their double quotes.
    auto text = [&ini](const char* phrase) {
        return ini.ReadString(QStringLiteral("Language"), u'"' + QString::fromUtf8(phrase) + u'"', kMissing);
    };

    // The dialog's texts are all or nothing: without the gate entry the
    // form keeps what it holds.
    if (text("Settings").startsWith(kMissing))
        return;

    // The tab is found through its page, so captions stay right if the tabs are reordered.
    auto tab = [this](QWidget* page, const QString& caption) {
        PageControl1->setTabText(PageControl1->indexOf(page), caption);
    };
    // Clearing drops the box's current choice, so a selection must be set after this method has
    // run.
    auto list = [](QComboBox* box, std::initializer_list<QString> items) {
        box->clear();
        for (const QString& item : items)
            box->addItem(item);
    };

    setWindowTitle(QString::fromLatin1(ProductCaption) + u' ' + text("Settings window title"));
    tab(ctrl_main_tab, text("Main"));
    ctrl_open_mode->setTitle(text("Double click Open"));
    ctrl_open_mode->SetItemText(0, text("File manager"));
    ctrl_open_mode->SetItemText(1, text("Explorer"));
    ctrl_auto_launch->setText(text("Launch at Windows startup"));
    tab(ctrl_display_tab, text("Display"));
    ctrl_system->setTitle(text("System"));
    ctrl_gauge_reverse->setText(text("Reverse display"));
    ctrl_memory->setText(text("Memory"));
    ctrl_batteries->setText(text("Batteries"));
    ctrl_drives->setTitle(text("Drives"));
    ctrl_floppy->setText(text("Floppy disks"));
    ctrl_hdd->setText(text("Hard disks"));
    ctrl_cd->setText(text("CDs /DVDs"));
    ctrl_network->setText(text("Mapped network drives"));
    ctrl_ramdisk->setText(text("Ramdisks"));
    ctrl_audio->setTitle(text("Audio"));
    ctrl_main_vol->setText(text("MAIN volume"));
    ctrl_wav_vol->setText(text("WAV volume"));
    ctrl_midi_vol->setText(text("MIDI volume"));
    ctrl_cd_vol->setText(text("CD volume"));
    ctrl_mic_vol->setText(text("Microphone input volume"));
    ctrl_aux_vol->setText(text("Auxiliary input volume"));
    tab(ctrl_appearance_tab, text("Look & feel"));
    ctrl_colors->setTitle(text("Colors"));
    // Item numbers are the colour modes of DialogRules: 0 is three thresholds, 3 uniform, 4
    // shading. Swapping two captions would label one mode as another.
    ctrl_colors->SetItemText(0, text("3 Thresholds"));
    ctrl_colors->SetItemText(1, text("2 Thresholds"));
    ctrl_colors->SetItemText(2, text("1 Threshold"));
    ctrl_colors->SetItemText(3, text("Uniform"));
    ctrl_colors->SetItemText(4, text("Shading"));
    ctrl_test->setTitle(text("Test"));
    ctrl_options->setTitle(text("Options"));
    ctrl_on_top->setText(text("Stay on top"));
    ctrl_autohide->setText(text("Autohide"));
    list(ctrl_hide_dir, {text("On right"), text("On left"), text("On top"), text("On bottom")});
    ctrl_after_n_sec->setText(text("after"));
    ctrl_sec->setText(text("Sec."));
    ctrl_status_bar->setText(text("Status bar"));
    tab(ctrl_refresh_tab, text("Refresh"));
    ctrl_refresh_every->setText(text("Refresh every"));
    // Taken from the first label, not read again, so both carry the same words.
    ctrl_refresh_every1->setText(ctrl_refresh_every->text());
    // The order must match RefreshUnitMs, whose index is the unit: 0 for 1000 ms, 1 for 60000 ms,
    // 2 for 3600000 ms.
    list(ctrl_refresh_unit, {text("seconds"), text("minutes"), text("hours")});
    ctrl_refresh_unit1->clear();
    // The second unit box takes its items from the first, so a position means the same unit in
    // both.
    for (int i = 0; i < ctrl_refresh_unit->count(); ++i)
        ctrl_refresh_unit1->addItem(ctrl_refresh_unit->itemText(i));
    ctrl_dynamic_refresh->setText(text("Enable dynamic refresh rate"));
    ctrl_refresh_space_variation->setText(text("if free space on a drive change more than"));
    ctrl_every->setText(text("every"));
    tab(ctrl_about_tab, text("About"));
    ctrl_ok->setText(text("Ok"));
    ctrl_cancel->setText(text("Cancel"));
}
