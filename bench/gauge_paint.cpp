// SPDX-License-Identifier: GPL-3.0-or-later
// One paint of a 110 x 40 gauge into an image, with and without the texture
// and the inverted percentage.
#include "AllocCount.h"
#include "gauge/DefautJaugeRix.h"
#include "measure/ImageList.h"

#include <QImage>

namespace {

// Everything the gauge shows is set before the measuring starts, so the loop holds nothing but the
// render and its barrier.
void Paint(benchmark::State& state)
{
    const bool texture = state.range(0) != 0;
    const bool percent = state.range(1) != 0;
    TDefautJaugeRix gauge;
    gauge.resize(110, 40);
    QFont f(QStringLiteral("Small Fonts"));
    f.setPixelSize(8);
    gauge.setFont(f);
    gauge.SetIcone(FallbackDriveIcon(2));
    gauge.SetLabel(QStringLiteral("( C ) Système"));
    gauge.SetLibre(QStringLiteral("81,3 Go"));
    gauge.SetCapa(QStringLiteral("232,9 Go"));
    gauge.SetMax(100);
    gauge.SetPosition(63);
    gauge.SetCoulBarre(rixlib::clLime);
    gauge.SetBitmap(ShadingTexture(3));
    gauge.SetTexture(texture);
    gauge.SetPourcent(percent);

    QImage image(110, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::lightGray);
    // Three untimed paints let first-use work, such as font loading, happen before the allocation
    // baseline is read.
    for (int i = 0; i < 3; ++i)
        gauge.render(&image);
    {
        // The inner block ends the Scope right after the loop, when the iteration count is final
        // and before the label string below can allocate.
        alloccount::Scope allocs(state);
        for (auto _ : state) {
            gauge.render(&image);
            // Makes the compiler treat the pixels as read, so the writes must be carried out.
            benchmark::ClobberMemory();
        }
    }
    state.SetLabel(std::string(texture ? "texture" : "solid") + (percent ? " + percentage" : ""));
}
// All four combinations run; {1, 0}, for example, is labelled "texture".
BENCHMARK(Paint)->ArgNames({"texture", "percent"})->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});

} // namespace
