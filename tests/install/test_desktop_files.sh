# SPDX-License-Identifier: GPL-3.0-or-later
# The installed desktop entry, icons and AppStream metainfo: checked by the
# freedesktop validators when they are present, and against each other.
. "$(dirname "$0")/lib.sh"

install_tree "$T/prefix"
P=$T/prefix
desktop=$P/share/applications/dorvane.desktop
metainfo=$P/share/metainfo/org.dorvane.dorvane.metainfo.xml
[ -f "$desktop" ] || { fail "no desktop entry installed"; finish; }
[ -f "$metainfo" ] || { fail "no metainfo installed"; finish; }

validated=0
if has desktop-file-validate; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects dorvane.desktop"
    validated=1
else
    echo "note: desktop-file-validate not found (desktop-file-utils), desktop entry not validated"
fi
if has appstreamcli; then
    # Dorvane has no homepage to name; AppStream 1.0 (Debian 13) warns about
    # that, older versions do not know the tag.
    override=--override=url-homepage-missing=info
    appstreamcli validate --no-net "$override" /dev/null 2>&1 | grep -q 'not recognized' && override=
    appstreamcli validate --no-net ${override:+"$override"} "$metainfo" || fail "appstreamcli rejects the metainfo"
    validated=1
else
    echo "note: appstreamcli not found (appstream), metainfo not validated"
fi
[ "$validated" -eq 1 ] || skip "neither desktop-file-validate nor appstreamcli is installed"

# What the menu and the login start rely on, beyond the validators' rules.
for line in 'Type=Application' 'Exec=dorvane' 'Icon=dorvane' 'Terminal=false' \
            'Categories=System;Monitor;' 'Name=Dorvane'; do
    grep -qxF "$line" "$desktop" || fail "desktop entry lacks '$line'"
done
grep -q '^Comment=' "$desktop" || fail "desktop entry has no English comment"
grep -q '^Comment\[fr\]=' "$desktop" || fail "desktop entry has no French comment"
[ -x "$P/bin/dorvane" ] || fail "the desktop entry's Exec=dorvane is not installed in bin"

# Icon=dorvane has to resolve in the hicolor theme, in both forms.
[ -f "$P/share/icons/hicolor/scalable/apps/dorvane.svg" ] || fail "no scalable icon"
png=$P/share/icons/hicolor/48x48/apps/dorvane.png
if [ -f "$png" ]; then
    # PNG signature, then the IHDR width and height as 32-bit big-endian.
    head=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
    [ "${head%"${head#????????????????}"}" = 89504e470d0a1a0a ] || fail "dorvane.png is not a PNG"
    [ "${head#????????????????????????????????}" = 0000003000000030 ] || fail "dorvane.png is not 48 x 48"
else
    fail "no 48 px icon"
fi

# The metainfo names the installed desktop entry and its own file name.
grep -q '<id>org.dorvane.dorvane</id>' "$metainfo" || fail "metainfo id is not the file's name"
grep -q '<launchable type="desktop-id">dorvane.desktop</launchable>' "$metainfo" ||
    fail "metainfo does not launch dorvane.desktop"

finish
