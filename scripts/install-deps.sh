#!/bin/sh
# Installs every Debian package the build, the example and the tests need.
# Run as root on a Debian 12 machine (the other scripts raise it with sudo
# where they are not run as root).
set -e
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends \
  build-essential cmake pkg-config git ca-certificates \
  clang libclang-rt-14-dev \
  googletest libgtest-dev libgmock-dev libbenchmark-dev \
  libcairo2-dev libfreetype-dev libfontconfig-dev libharfbuzz-dev libharfbuzz-bin \
  libcups2-dev cups cups-daemon cups-client cups-bsd cups-ipp-utils \
  libjpeg62-turbo-dev libpng-dev libtiff-dev zlib1g-dev \
  fonts-ipafont-mincho fonts-ipafont-gothic fonts-liberation fonts-dejavu-core \
  qpdf poppler-utils poppler-data ghostscript pngcheck libtiff-tools python3 \
  nettle-dev opentype-sanitizer python3-fonttools fonts-urw-base35
# The launcher (GTK 3, LibreOffice Calc) and its tests on a private X desktop;
# the print dialog tests drive the GTK print dialog on one too.
apt-get install -y --no-install-recommends \
  libgtk-3-dev libx11-dev libreoffice-calc xvfb openbox xdotool x11-utils
# Barcode readers and the reference encoder of the barcode tests.
apt-get install -y --no-install-recommends zxing-cpp-tools zbar-tools zint
# The encoders the QR Code benchmark compares with.
apt-get install -y --no-install-recommends libqrencode-dev libzint-dev
# Metafile readers of the player tests (LibreOffice Draw, emf2svg, rsvg).
apt-get install -y --no-install-recommends libreoffice-draw emf2svg librsvg2-bin
# file(1) names the pictures the example program writes.
apt-get install -y --no-install-recommends file
# Image suites of the image tests: Pillow, ImageMagick, libjpeg-turbo's
# cjpeg/djpeg/jpegtran (libtiff's tools and poppler are above).
apt-get install -y --no-install-recommends python3-pil python3-numpy imagemagick libjpeg-turbo-progs
# A FUSE file system for the output tests (no unnamed files, every call
# answered by another process): bindfs.
apt-get install -y --no-install-recommends bindfs
# Ghostscript, and the print filters that run it, draw the Japanese CID
# fonts of PDF files with the installed faces they name rather than with
# their one substitute for the collection. Every installed Japanese
# TrueType face (a face installed twice once; names and paths PostScript
# cannot quote as they stand left out) joins Ghostscript's CID font map the
# Debian way, a file under cidfmap.d and then update-gsfontmap. Its PDF
# interpreter looks a CID font up as a CIDFont resource of that name, then
# takes the map's entry for the collection (poppler-data's maps Adobe-Japan1
# to a Mincho) before the font's own name: the faces that begin their files
# are also linked as CIDFont resources in Ghostscript's local font folder.
if command -v update-gsfontmap >/dev/null 2>&1 && [ -d /etc/ghostscript/cidfmap.d ]; then
  faces=$(fc-list -f '%{postscriptname}\t%{file}\t%{index}\n' ':lang=ja:fontformat=TrueType' | LC_ALL=C sort |
    awk -F '\t' '$1 ~ /^[A-Za-z0-9._-]+$/ && $2 !~ /[()\\]/ && !seen[$1]++')
  printf '%s\n' "$faces" | awk -F '\t' 'NF == 3 {
    printf "/%s << /FileType /TrueType /Path (%s) /SubfontID %d /CSI [(Japan1) 4] >> ;\n", $1, $2, $3
  }' > /etc/ghostscript/cidfmap.d/60kbrapi101-japanese-faces.conf
  update-gsfontmap
  resources=/usr/local/lib/ghostscript/fonts/CIDFont
  mkdir -p "$resources"
  printf '%s\n' "$faces" | awk -F '\t' 'NF == 3 && $3 == 0 { print $1 "\t" $2 }' |
    while IFS="$(printf '\t')" read -r name file; do ln -sfn "$file" "$resources/$name"; done
fi
