// The dispatch queue from several threads while the UI thread drains it.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/fake_host.h"

TEST(queue_test, every_action_runs_once_in_each_threads_order) {
  constexpr int threadCount = 4;
  constexpr int actionsPerThread = 2000;
  fakeHost window;
  // Written only by the actions, which all run on this (the UI) thread.
  std::vector<std::vector<int>> ran(threadCount);

  std::vector<std::thread> producers;
  for (int t = 0; t < threadCount; ++t) {
    producers.emplace_back([&window, &ran, t] {
      for (int i = 0; i < actionsPerThread; ++i) {
        queueAction(window.Bridge, [&ran, t, i] { ran[t].push_back(i); });
      }
    });
  }
  // Once every producer is done, one last action ends the loop; the queue is
  // first in, first out, so everything before it has run by then.
  std::thread closer([&] {
    for (std::thread& producer : producers) producer.join();
    queueAction(window.Bridge, [&window] { window.destroy(); });
  });
  window.run();
  closer.join();

  ASSERT_FALSE(window.TimedOut);
  for (int t = 0; t < threadCount; ++t) {
    SCOPED_TRACE(t);
    ASSERT_EQ(ran[t].size(), static_cast<std::size_t>(actionsPerThread));
    for (int i = 0; i < actionsPerThread; ++i) ASSERT_EQ(ran[t][i], i);
  }
  EXPECT_TRUE(window.Bridge.Actions.empty());
}

TEST(queue_test, actions_queued_by_an_action_wait_for_the_next_wake) {
  fakeHost window;
  std::vector<std::string> ran;
  queueAction(window.Bridge, [&] {
    ran.push_back("first");
    queueAction(window.Bridge, [&] { ran.push_back("queued by first"); });
  });
  queueAction(window.Bridge, [&] { ran.push_back("second"); });
  drainQueue(window.Bridge);  // one batch: what was queued before it began
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  drainQueue(window.Bridge);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "queued by first"}));
  drainQueue(window.Bridge);  // a wake that finds the queue empty runs nothing
  EXPECT_EQ(ran.size(), 3u);
  EXPECT_EQ(window.pendingThreadMessages(), 3u);  // each queueing posted its own wake
}
