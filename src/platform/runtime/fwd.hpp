// The runtime's types by name only, for a header that refers to them (a reference, a pointer, a
// parameter) without using them. A file that calls into one includes its own header.
#pragma once

#include <cstdint>

namespace sg {

class Game;
class SceneObject;
class Transform;
class Component;
class System;
class Routine;
class RoutineScheduler;
class MomentRun;
class LoadPreparer;
class OsServices;
struct SceneLoad;
enum class LoadPacing : uint8_t;

}  // namespace sg
