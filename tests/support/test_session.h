// A run's session for tests that drive the machine themselves: current, its hooks on the
// machine for the test's life, its console kept in memory.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "platform/front/headless/headless_front.h"
#include "platform/run/session.h"

namespace testing_support {

class TestSession {
 public:
  explicit TestSession(platform::SessionSettings settings = {}, std::optional<platform::SnapshotSettings> snapshots = {})
      : console_(new platform::StringConsoleSink),
        session_(std::move(settings), std::unique_ptr<platform::ConsoleSink>(console_)),
        scope_(session_.machine()) {
    // With a headless front end's snapshots, which it watches from the start.
    if (snapshots) {
      headless_ = std::make_unique<platform::HeadlessFront>(std::move(*snapshots));
      session_.set_watcher(headless_.get());
    }
    session_.attach();
  }
  ~TestSession() { session_.detach(); }
  TestSession(const TestSession&) = delete;
  TestSession& operator=(const TestSession&) = delete;

  platform::Session& session() { return session_; }
  platform::Machine& machine() { return session_.machine(); }
  platform::Machine* operator->() { return &session_.machine(); }
  platform::StringConsoleSink& console() { return *console_; }
  platform::HeadlessFront& headless() { return *headless_; }

 private:
  platform::StringConsoleSink* console_;  // owned by the machine
  platform::Session session_;
  platform::MachineScope scope_;
  std::unique_ptr<platform::HeadlessFront> headless_;
};

// Settings for a headless run of `keys` on `config`'s machine.
inline platform::SessionSettings Headless(const platform::KeyScript& keys, platform::MachineConfig config = {}) {
  platform::SessionSettings settings;
  settings.machine = std::move(config);
  settings.keys = keys;
  return settings;
}

}  // namespace testing_support
