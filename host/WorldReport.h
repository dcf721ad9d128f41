// Headless reports on a world: its state as JSON (--stats) and the car
// catalogue as the world would build it (--list-cars).
#pragma once

#include <cstdio>
#include <string>

struct MAINCLASS;
struct SSMAIN;

// Writes the ground's half-extents, every car (type, state, position,
// velocity, heading, slip angles, skid slots), the number of active skid
// slots and the camera's mode as JSON, keys in a fixed order. The file is
// replaced atomically. False with a one-line reason in error.
bool WriteWorldStats(const MAINCLASS* world, const std::string& path, std::string* error);

// The same with the scene's own state added under "scene": its elapsed time
// and the overlay's banner and message timers. A scene without a world (or
// no scene) writes only what there is.
bool WriteSceneStats(const SSMAIN* scene, const std::string& path, std::string* error);

// Prints one line per car type of the catalogue built from the two folders
// (a missing final "/" is added) and the stored selection string (may be
// null): display name, file, folder and whether the selection allows it;
// then one line for each ".car" file that was left out, with the reason.
// Returns 0 when there is at least one car type, 1 when there is none.
int ListCars(const char* dataPath, const char* dataPath2, const char* selection, FILE* out);
