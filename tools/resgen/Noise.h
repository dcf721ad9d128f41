// Deterministic 2D gradient noise and its fractal sum, for clouds and the
// grain of the generated pictures. The same seed gives the same bytes on every
// run: lattice gradients come from an integer hash, not from rand().
#pragma once

#include <cstdint>

// Gradient noise in about [-1, 1], zero on the integer lattice.
float GradientNoise(float x, float y, uint32_t seed);

// Sum of octaves of GradientNoise, each at twice the frequency and gain times
// the amplitude of the one before, normalised to about [-1, 1].
float Fbm(float x, float y, int octaves, float gain, uint32_t seed);

// A hash of two integers and a seed, uniform in [0, 1).
float HashUnit(int32_t x, int32_t y, uint32_t seed);
