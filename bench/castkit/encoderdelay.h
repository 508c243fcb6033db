#pragma once
// The encoder's own delay at a live's settings, measured on the encoder
// alone: frames handed in at the live's pace, each one's time from entering
// encodeFrame to leaving in sigEncodedFrame (the pictures x264 holds back for
// B-frames and look-ahead, and the encoding itself).

struct EncoderDelay {
    int frames = 0;  // frames measured
    double medianMs = 0;
    double p95Ms = 0;
};

EncoderDelay measureEncoderDelay(int width, int height, int fps, int bitrateKbps, int seconds);
