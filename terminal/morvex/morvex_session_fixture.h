// A morvex of the test's own, with its own settings store and runtime
// folder, against a loopback host that keeps the connection open until the
// test ends; the whole-terminal tests build on it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/settings_store.h"
#include "terminal/morvex/host_pictures_test_support.h"
#include "terminal/morvex/morvex_app.h"
#include "tests/qt_app.h"
#include "tests/scoped_env.h"
#include "tests/temp_dir.h"
#include "tools/testhost/test_host.h"

namespace morvex::testing {

class MorvexSessionFixture : public ::testing::Test {
 protected:
  MorvexSessionFixture()
      : host([this](testhost::Peer& peer, int) {
          peer_ = &peer;
          while (!done_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }) {
    tests::QtApp();
    env.Set("XDG_RUNTIME_DIR", dir.path());
    env.Set("VESTREL_REGISTRY", dir.File("registry.sqlite"));
    store = std::make_unique<platform::SettingsStore>(dir.File("registry.sqlite"));
  }
  ~MorvexSessionFixture() override { ShutDown(); }

  // Ends the terminal without its close question and lets the host go; a
  // fixture whose members must outlive the terminal calls it first.
  void ShutDown() {
    if (app) {
      app->window().set_close_mark(777);
      app->shut_down();
      app.reset();
    }
    done_ = true;
  }

  // Starts the terminal on a Morva.ini of `ini_text`.
  void Start(const std::string& ini_text) {
    const std::string ini = dir.File("Morva.ini");
    std::ofstream(ini) << ini_text;
    app = std::make_unique<MorvexApp>(*store, std::vector<std::string>{ini});
    app->start();
  }
  // Starts it against the test's host and waits until the session runs.
  void StartConnected(std::chrono::milliseconds limit) {
    Start("[main]\nSERVER=127.0.0.1\nNO_DALAY=1\nPORT=" + std::to_string(host.port()) + "\n");
    ASSERT_TRUE(WaitFor([this] { return peer_.load() != nullptr; }, limit));
    ASSERT_TRUE(WaitFor([this] { return app->reader() && app->state().session_started; }, limit));
  }
  testhost::Peer& peer() { return *peer_.load(); }

  std::atomic<testhost::Peer*> peer_{nullptr};
  std::atomic<bool> done_{false};
  tests::TempDir dir;
  tests::ScopedEnv env;
  testhost::Listener host;
  std::unique_ptr<platform::SettingsStore> store;
  std::unique_ptr<MorvexApp> app;
};

}  // namespace morvex::testing
