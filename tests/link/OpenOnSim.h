// The starting point of the tests that speak to the emulated keyboard through
// a KeyboardLink: a keyboard plugged into the bus that answers at once, the
// link's command device open on it with the model's values applied, and the
// keyboard's log cleared so a test sees only its own frames.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "device/InterfaceRecognition.h"
#include "device/KeyboardArrival.h"
#include "protocol/KeyboardLink.h"
#include "sim/SimBackend.h"

namespace qm::testing {

inline void plugInAndOpen(sim::SimBackend& bus, protocol::KeyboardLink& link, sim::Variant variant,
                          std::shared_ptr<sim::SimKeyboard>& keyboard) {
    keyboard = bus.addKeyboard(variant);
    keyboard->setReportDelay(std::chrono::microseconds(0));
    ASSERT_TRUE(device::openCommandInterface(link, nullptr));
    const auto& a = link.commandDevice().attributes();
    device::applyModelValues(link, a.vendorId, a.productId);
    link.setDevicePresent(true);
    keyboard->clearLog();
}

}  // namespace qm::testing
