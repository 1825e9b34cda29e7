#pragma once

// Texture settings that block processing fills every block while the texture is on.
struct TextureParams
{
    float level = 1.0f;
    float attackMs = 1.0f;
    float holdMs = 40.0f;
    float decayMs = 150.0f;
    float gateDb = -40.0f;
    float cutoffHz = 20000.0f;
    float resonance = 0.0f;
    float tuneSemitones = 0.0f;
    float pan = 0.0f;
    float variation = 0.0f;
    float toneFollow = 0.0f;
    float pitchFollow = 0.0f;
    float sensitivity = 0.5f;
    float shape = 0.5f;
    int mode = 0;     // 0 Trigger, 1 Flow
    int loopMode = 0; // 0 Forward, 1 Reverse, 2 Ping-Pong
};
