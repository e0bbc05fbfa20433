// The sentences of the encryption failures, each an Invalid CoreError.
#pragma once

#include <string_view>

namespace wenlo::crypto_error {

inline constexpr std::string_view kCouldNotRead = "Could not read that.";
inline constexpr std::string_view kInvalidDeviceKey = "That device key isn't valid.";
inline constexpr std::string_view kCouldNotDerive = "Could not derive a key.";
inline constexpr std::string_view kCouldNotEncrypt = "Could not encrypt that.";
inline constexpr std::string_view kNotForThisDevice = "That key wasn't meant for this device.";
inline constexpr std::string_view kAlreadySealed = "That change is already sealed.";

}  // namespace wenlo::crypto_error
