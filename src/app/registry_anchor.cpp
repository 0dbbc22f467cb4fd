// Keeps the game's object library non-empty while no component is written yet.
namespace sg {
int registry_anchor = 0;
}
