#pragma once
// The band a bar position falls in, shared with the settings dialog's
// test gauge.

// Index into the band colours: the first i < thresholdsInUse (0..3) with
// position < thresholds[i], else thresholdsInUse. Thresholds are taken in
// index order, unsorted; a position equal to a threshold is in the band above.
int BandColorIndex(int position, int thresholdsInUse, const int thresholds[3]);
