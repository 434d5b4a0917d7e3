// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QPluginLoader>
#include <QXmlStreamReader>
#include <QtTest>

#include <elf.h>

#include "DefautJaugeRix.h"
#include "Unit1.h"

#ifdef HAVE_RIXLIB_DESIGNER
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#endif

namespace {

// What the dynamic linker will read from an ELF64 file: needed libraries,
// soname, run path and the exported dynamic symbols.
struct DynamicInfo {
    // Set only once the section walk has finished. A file without dynamic sections still ends up
    // true with empty lists; after an early return the lists may be partly filled.
    bool ok = false;
    QStringList needed;
    QString soname;
    // Holds DT_RUNPATH or DT_RPATH, whichever entry comes last.
    QString runpath;
    QStringList symbols;
};

// Loads the whole file and walks its section headers, taking library names and paths from the
// dynamic section and names from the dynamic symbol table. Both refer to their strings by offset
// into the table that sh_link names.
DynamicInfo readDynamic(const QString& path)
{
    DynamicInfo info;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return info;
    const QByteArray data = file.readAll();
    // Compares the length with what is left after the offset, so a huge offset plus length cannot
    // wrap around. In a 100-byte file, offset 90 with length 20 fails because only 10 bytes
    // remain.
    auto in = [&](quint64 off, quint64 len) { return off <= quint64(data.size()) && len <= quint64(data.size()) - off; };
    // The size test comes first because the magic and class bytes may only be read once the header
    // is known to be there.
    if (!in(0, sizeof(Elf64_Ehdr)) || memcmp(data.constData(), ELFMAG, SELFMAG) != 0
        || data[EI_CLASS] != ELFCLASS64)
        return info;
    Elf64_Ehdr eh;
    // Copied out rather than cast, because the byte array promises no alignment for the ELF
    // structures.
    memcpy(&eh, data.constData(), sizeof eh);
    // Fills sh and tells whether both the header and the section's contents lie inside the file.
    // The loops below rely on this and do not check their reads again.
    auto section = [&](int i, Elf64_Shdr& sh) {
        const quint64 off = eh.e_shoff + quint64(i) * eh.e_shentsize;
        if (!in(off, sizeof sh))
            return false;
        memcpy(&sh, data.constData() + off, sizeof sh);
        return in(sh.sh_offset, sh.sh_size);
    };
    auto str = [&](const Elf64_Shdr& strtab, quint64 idx) {
        // An offset past the table gives a null string, and the length limit below stops a name
        // without a closing null at the table's end.
        if (idx >= strtab.sh_size)
            return QString();
        const char* s = data.constData() + strtab.sh_offset + idx;
        return QString::fromLatin1(s, qstrnlen(s, strtab.sh_size - idx));
    };
    for (int i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh, strtab;
        // A section that cannot be read is skipped, whereas a missing string table below ends the
        // whole read with ok still false.
        if (!section(i, sh) || (sh.sh_type != SHT_DYNAMIC && sh.sh_type != SHT_DYNSYM))
            continue;
        if (!section(int(sh.sh_link), strtab))
            return info;
        if (sh.sh_type == SHT_DYNAMIC) {
            // The bound leaves out a cut-off last entry. Padding entries match none of the tags
            // and do nothing.
            for (quint64 o = 0; o + sizeof(Elf64_Dyn) <= sh.sh_size; o += sizeof(Elf64_Dyn)) {
                Elf64_Dyn d;
                memcpy(&d, data.constData() + sh.sh_offset + o, sizeof d);
                if (d.d_tag == DT_NEEDED)
                    info.needed << str(strtab, d.d_un.d_val);
                else if (d.d_tag == DT_SONAME)
                    info.soname = str(strtab, d.d_un.d_val);
                else if (d.d_tag == DT_RUNPATH || d.d_tag == DT_RPATH)
                    info.runpath = str(strtab, d.d_un.d_val);
            }
        } else {
            for (quint64 o = 0; o + sizeof(Elf64_Sym) <= sh.sh_size; o += sizeof(Elf64_Sym)) {
                Elf64_Sym s;
                memcpy(&s, data.constData() + sh.sh_offset + o, sizeof s);
                // Undefined symbols are imports and local ones cannot be linked against; what
                // remains is what the file offers to others, weak symbols included.
                if (s.st_shndx != SHN_UNDEF && ELF64_ST_BIND(s.st_info) != STB_LOCAL)
                    info.symbols << str(strtab, s.st_name);
            }
        }
    }
    info.ok = true;
    return info;
}

QString binaryDir()
{
    // Empty when the variable is not set, and the paths built from it then start at the root, as
    // in "/bin/gaugedemo".
    return qEnvironmentVariable("DORVANE_BINARY_DIR");
}

} // namespace

class TestDemo : public QObject
{
    Q_OBJECT

private slots:
    void gaugedemoNeedsRixlib();
    void dorvaneDoesNotNeedRixlib();
    void rixlibExportsTheUnit();
    void formHoldsOneDefaultGauge();
    void windowOuterGeometry();
    void designerPlugin();
};

void TestDemo::gaugedemoNeedsRixlib()
{
    const DynamicInfo demo = readDynamic(binaryDir() + "/bin/gaugedemo");
    QVERIFY2(demo.ok, "cannot read bin/gaugedemo");
    // This is the soname the linker copied from the library, so it carries the major version only
    // and must agree with the soname checked in rixlibExportsTheUnit.
    QVERIFY2(demo.needed.contains("librixlib.so.1"), qPrintable(demo.needed.join(' ')));
    // Relative run path: the build tree and an installed tree both work.
    QVERIFY2(demo.runpath.split(':').contains("$ORIGIN/../lib"), qPrintable(demo.runpath));
    QVERIFY2(!demo.runpath.contains(binaryDir()), qPrintable(demo.runpath));
    // An empty entry would make the loader search the current directory.
    QVERIFY2(!demo.runpath.split(':').contains(QString()), qPrintable(demo.runpath));
    // The gauge code itself lives in the library, not in the program.
    QVERIFY(!demo.symbols.contains("DefautJaugeRix_Initialize"));
}

void TestDemo::dorvaneDoesNotNeedRixlib()
{
    const QString path = binaryDir() + "/bin/dorvane";
    // The main program may be left out of a build; its absence skips the test instead of failing
    // it.
    if (!QFile::exists(path))
        QSKIP("dorvane is not built");
    const DynamicInfo dorvane = readDynamic(path);
    QVERIFY(dorvane.ok);
    // Matching by prefix catches the library under whatever version suffix it was linked with.
    for (const QString& lib : dorvane.needed)
        QVERIFY2(!lib.startsWith("librixlib"), qPrintable(lib));
}

void TestDemo::rixlibExportsTheUnit()
{
    const DynamicInfo lib = readDynamic(binaryDir() + "/lib/librixlib.so.1.1.0");
    QVERIFY(lib.ok);
    QCOMPARE(lib.soname, QStringLiteral("librixlib.so.1"));
    QVERIFY(lib.symbols.contains("DefautJaugeRix_Initialize"));
    QVERIFY(lib.symbols.contains("DefautJaugeRix_Finalize"));
    QVERIFY(lib.symbols.contains("_ZN15TDefautJaugeRix16staticMetaObjectE")); // the class record
    QVERIFY(lib.symbols.contains("_ZN15TDefautJaugeRix7clickedEv"));          // its signals
    // Hidden by default: only the class and the unit's entries leave the
    // library, so nothing private becomes part of its binary interface.
    const QStringList linkerSymbols{"_edata", "_end", "__bss_start", "_init", "_fini"};
    for (const QString& sym : lib.symbols) {
        // Mangled names put a name's length before it, and TDefautJaugeRix has 15 letters, so this
        // matches the class's members and tables. The unit's plain entries have no such prefix and
        // are matched by their start.
        const bool ours = sym.contains("15TDefautJaugeRix") || sym.startsWith("DefautJaugeRix_");
        // Type information of Qt's classes stays visible by the language's
        // rules (the sanitizer build emits some).
        const bool typeInfo = sym.startsWith("_ZTI") || sym.startsWith("_ZTS");
        QVERIFY2(ours || typeInfo || linkerSymbols.contains(sym), qPrintable(sym));
        // Checked apart from the list above, because a name that contains the class could pass
        // there and still expose an internal type.
        QVERIFY2(!sym.contains("Private") && !sym.contains("Notify"), qPrintable(sym));
    }
}

void TestDemo::formHoldsOneDefaultGauge()
{
    TForm1 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(form.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(form.font().pointSize(), 8);
    const QList<TDefautJaugeRix*> gauges = form.findChildren<TDefautJaugeRix*>();
    // Must hold before first() is called below, which needs a non-empty list.
    QCOMPARE(gauges.size(), 1);
    TDefautJaugeRix* g = form.DefautJaugeRix1;
    // Ties the form's public member to the child found in the tree, so the checks that follow
    // speak about the gauge that is really shown.
    QCOMPARE(g, gauges.first());
    QCOMPARE(g->objectName(), QStringLiteral("DefautJaugeRix1"));
    QCOMPARE(g->geometry(), QRect(240, 184, 110, 40));
    QCOMPARE(g->CoulBarre(), rixlib::clBlue);
    QCOMPARE(g->Max(), 100);
    QCOMPARE(g->Position(), 0);
    QVERIFY(!g->Pourcentage() && !g->Texture());
    QVERIFY(g->Label().isEmpty() && g->Libre().isEmpty() && g->Capacite().isEmpty());
    QVERIFY(g->Icone().isNull() && g->Bitmap().isNull());
    QCOMPARE(g->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(g->font().pointSize(), 7);
}

void TestDemo::windowOuterGeometry()
{
    TForm1 form;
    // Given as the outer rectangle, frame included, and placed before the window is shown;
    // frameGeometry() is compared only once the window is exposed, when the frame's size is known.
    PlaceWindowFrame(&form, QRect(192, 107, 870, 640));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.frameGeometry(), QRect(192, 107, 870, 640));
    // Uncovering or resizing redraws the same frame and well, nothing else.
    const QImage a = form.grab().toImage();
    form.resize(600, 500);
    const QImage b = form.grab().toImage();
    // The rectangle is the gauge's own geometry, which still fits in the smaller window, so the
    // two cuts can be compared pixel by pixel.
    QCOMPARE(a.copy(240, 184, 110, 40), b.copy(240, 184, 110, 40));
}

void TestDemo::designerPlugin()
{
#ifndef HAVE_RIXLIB_DESIGNER
    QSKIP("built without Qt Designer");
#else
    const QString path = binaryDir() + "/plugins/designer/librixlib_designer.so";
    // A plugin needs Designer's interface only, not its libraries.
    const DynamicInfo info = readDynamic(path);
    QVERIFY(info.ok);
    for (const QString& lib : info.needed)
        QVERIFY2(!lib.startsWith("libQt6Designer"), qPrintable(lib));
    QVERIFY2(info.needed.contains("librixlib.so.1"), qPrintable(info.needed.join(' ')));
    // Loaded after the ELF checks, so an unwanted dependency is reported by name rather than as a
    // load error.
    QPluginLoader loader(path);
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
    auto* plugin = qobject_cast<QDesignerCustomWidgetInterface*>(loader.instance());
    QVERIFY(plugin);
    QCOMPARE(plugin->name(), QStringLiteral("TDefautJaugeRix"));
    QCOMPARE(plugin->group(), QStringLiteral("Ma palette"));
    QCOMPARE(plugin->includeFile(), QStringLiteral("DefautJaugeRix.h"));
    QVERIFY(!plugin->isContainer());
    QWidget parent;
    // The parent on the stack owns the widget and deletes it at the end of the test.
    QWidget* w = plugin->createWidget(&parent);
    auto* g = qobject_cast<TDefautJaugeRix*>(w);
    QVERIFY(g); // the same class as the library's, not a copy
    QCOMPARE(g->size(), QSize(110, 40));
    QXmlStreamReader xml(plugin->domXml());
    bool sawWidget = false;
    while (!xml.atEnd()) {
        // Each widget element overwrites the flag, so the last one in the XML decides.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("widget"))
            sawWidget = xml.attributes().value("class") == QLatin1String("TDefautJaugeRix");
    }
    // Reading also stops at malformed XML, so reaching the end does not prove that the text was
    // valid.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(sawWidget);
#endif
}

QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
