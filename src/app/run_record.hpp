// The record of a headless run for the state dump: what was sent, played and animated over the whole
// run, and pictures of the state at chosen frames. It listens through the engine's optional hooks,
// which it sets only for what was asked: a run that records nothing pays nothing for it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/value.hpp"

namespace sg {

class Game;

/// What a run records.
struct RecordOptions {
  bool messages = false;         ///< every message sent: frame, time, name, target, argument
  bool sounds = false;           ///< every sound started: clip, source, pitch, volume, position
  bool animation = false;        ///< every animator state entered and every clip started, faded to or stopped
  bool gui = false;              ///< each picture holds the frame's GUI draw list and UI labels
  std::vector<uint64_t> frames;  ///< pictures of the state at the end of these frames (0: as loaded), sorted
};

class RunRecorder {
 public:
  /// Starts recording `game` (which must outlive the recorder); takes a picture now if frame 0 is asked.
  RunRecorder(Game& game, RecordOptions options);
  ~RunRecorder();
  RunRecorder(const RunRecorder&) = delete;
  RunRecorder& operator=(const RunRecorder&) = delete;

  /// Call after each frame: takes the picture of a chosen frame.
  void frame_done();
  /// The dump: the state now (see dump_state), with "messages", "sounds" and "animation" when asked and
  /// "snapshots", the pictures of the chosen frames in order.
  Value finish();

 private:
  Value picture();
  static Value stamp(const Game& g);

  Game& game_;
  RecordOptions options_;
  size_t next_frame_ = 0;  // the next chosen frame to picture
  Value messages_ = Value::list(), sounds_ = Value::list(), animation_ = Value::list(),
        snapshots_ = Value::list();
};

}  // namespace sg
