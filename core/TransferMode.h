#pragma once
// The eight transfer-function curves: the luminance colour and opacity curves
// of all channels, then the colour and opacity curves of red, green and blue.
// The curve editors keep one curve and one parameter set per mode, the
// renderer builds its lookup tables per mode and the transfer-function files
// store them in this order, so the values are part of the file format and of
// every signal that carries a mode.
enum TransferMode {
    TF_L = 1,
    TF_LA = 2,
    TF_R = 3,
    TF_G = 4,
    TF_B = 5,
    TF_RA = 6,
    TF_GA = 7,
    TF_BA = 8
};

constexpr int TransferModeCount = 8;

constexpr bool isTransferMode(int mode) { return mode >= TF_L && mode <= TF_BA; }
