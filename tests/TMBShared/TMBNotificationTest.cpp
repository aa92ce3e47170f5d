/*
 * Checks two ways of telling observers about events: a notification center that matches a name and
 * an object, and key-value observing that matches an object and a key. In both, adding an observer
 * gives a token that later removes it. The observers write to locals of the test by reference, so
 * the one added to the shared key-value registry has to be removed before the test returns.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "TMBKeyValueObserving.h"
#include "TMBMainThread.h"
#include "TMBNotificationCenter.h"
#include "TMBRunLoop.h"

using ::testing::ElementsAre;

TEST(TMBNotificationCenter, DeliversByNameAndObjectToCurrentObservers) {
    TMBNotificationCenter center;
    auto a = TMBMake<TMBObject>(), b = TMBMake<TMBObject>();
    std::vector<std::string> seen;
    // An empty name and a null object act as wildcards, so this observer also hears "Other" and
    // posts from b.
    uint64_t any = center.addObserver("", nullptr, [&](const TMBNotification& n) { seen.push_back("any " + n.name); });
    uint64_t onA = center.addObserver("Changed", a.get(), [&](const TMBNotification& n) { seen.push_back("a " + n.name); });
    center.post("Changed", a);
    center.post("Changed", b);
    center.post("Other", a);
    center.removeObserver(onA);
    center.post("Changed", a);
    center.removeObserver(any);
    center.post("Changed", a);
    // The first post reaches both observers in the order they were added. The next two reach the
    // wildcard alone, as does the fourth, after onA is removed. The fifth finds nobody, which
    // leaves five entries.
    EXPECT_THAT(seen, ElementsAre("any Changed", "a Changed", "any Changed", "any Other", "any Changed"));
}

TEST(TMBNotificationCenter, ObserverRemovedDuringDeliveryIsNotCalled) {
    TMBNotificationCenter center;
    int second = 0;
    uint64_t secondToken = 0;
    // secondToken is captured by reference because it is assigned after this observer is added.
    // When the post arrives it holds the real token, and the second observer is removed while
    // delivery is under way.
    center.addObserver("N", nullptr, [&](const TMBNotification&) { center.removeObserver(secondToken); });
    secondToken = center.addObserver("N", nullptr, [&](const TMBNotification&) { ++second; });
    center.post("N", nullptr);
    EXPECT_EQ(second, 0);
}

TEST(TMBNotificationCenter, PostFromAWorkerIsDeliveredOnTheMainThreadBeforeItReturns) {
    TMBNotificationCenter center;
    bool onMain = false, delivered = false, done = false;
    center.addObserver("N", nullptr, [&](const TMBNotification&) {
        onMain = TMBMainThread::isMainThread();
        delivered = true;
    });
    std::thread worker([&] {
        center.post("N", nullptr);
        // post blocks the worker until the main thread has called the observer, so the flag is
        // already set here.
        EXPECT_TRUE(delivered);
        TMBMainThread::post([&] { done = true; });
    });
    // The loop has to be pumped before join, or the worker would wait in post for a delivery that
    // cannot happen.
    EXPECT_TRUE(TMBRunLoop::main().runUntil([&] { return done; }, 10));
    worker.join();
    EXPECT_TRUE(onMain);
}

TEST(TMBKeyValueObserving, ObserversOfAnObjectAndKeyGetBothPhases) {
    TMBKeyValueObserving& kvo = TMBKeyValueObserving::shared();
    auto a = TMBMake<TMBObject>(), b = TMBMake<TMBObject>();
    std::vector<std::string> seen;
    uint64_t token = kvo.addObserver(a.get(), "title", [&](const TMBObject& o, const std::string& key, TMBKeyValueObserving::Phase phase) {
        seen.push_back(std::string(phase == TMBKeyValueObserving::Phase::WillChange ? "will " : "did ") + key + (&o == a.get() ? " a" : " ?"));
    });
    EXPECT_TRUE(kvo.isObserved(*a, "title"));
    EXPECT_FALSE(kvo.isObserved(*a, "count"));
    kvo.willChangeValueForKey(*a, "title");
    kvo.didChangeValueForKey(*a, "title");
    // Neither this key nor the object b on the next line has an observer, so seen gets no entry
    // from them.
    kvo.willChangeValueForKey(*a, "count");
    kvo.willChangeValueForKey(*b, "title");
    kvo.removeObserver(token);
    // The token is gone by now, so this second "did" must not be recorded.
    kvo.didChangeValueForKey(*a, "title");
    EXPECT_THAT(seen, ElementsAre("will title a", "did title a"));
}
