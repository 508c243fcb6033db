#pragma once
// Fixed values of the broadcast facade, each with why it is what it is.

namespace castkit::tuning {

// The settings keep the noise threshold as a positive number; the audio
// engine's gate level is this minus it.
constexpr int kNoiseGateBase = 96;

} // namespace castkit::tuning
