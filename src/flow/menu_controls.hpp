// The small menu and exit controls, and two helpers that act when a level starts.
#pragma once

#include <string>

#include "platform/base/handle.hpp"
#include "platform/classes/needs.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// The main menu's play and quit buttons.
class MainMenu : public Component {
 public:
  SG_FIELDS_BEGIN(MainMenu);
  SG_FIELD(std::string, levelToLoad) = "MainLevel";
  SG_FIELDS_END();

  static void describe(ClassBuilder<MainMenu>& c);
  /// Loads `levelToLoad` at once.
  void Play();
  /// Quits the game.
  void Quit();
  void needs(Needs& n) const { n.scenes = {levelToLoad}; }
};

/// Buttons that load scenes by build index.
class ButtonOption : public Component {
 public:
  static void describe(ClassBuilder<ButtonOption>& c);
  void PlayGame();
  void TrackSelect();
  void MainMenu();
  void Track01();
};

/// Loads the scene named "1" when Escape (the phone's back key) goes down.
class ReturnToMainMenu : public Component {
 public:
  static constexpr const char* kScene = "1";
  void on_frame();
  void needs(Needs& n) const { n.scenes = {kScene}; }
};

/// Quits the game when Escape (the phone's back key) goes down.
class QuitOnEscapeOrBack : public Component {
 public:
  void on_frame();
};

/// A quit button.
class Exit : public Component {
 public:
  static void describe(ClassBuilder<Exit>& c);
  /// Logs "As you wish! :)" and quits.
  void QuitGame();
};

/// Sends "Action" to the components of `GO` on its first frame (the practice targets start on it).
class Activate : public Component {
 public:
  SG_FIELDS_BEGIN(Activate);
  SG_FIELD(Handle<SceneObject>, GO);
  SG_FIELDS_END();

  void on_first_frame();
};

/// Plays "l2" on the animator slot `anim1` on its first frame.
class level2 : public Component {
 public:
  void on_first_frame();
};

}  // namespace sg
