// How an online command runs: one task on a strand of the runtime (its
// timers and sockets are never touched by two threads at once), replying
// exactly once, with the online errors' conversion; a success may ask the
// scheduler for a run.
#pragma once

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

#include "commands/command.hpp"
#include "commands/sync_wakeup.hpp"
#include "core/json/text.hpp"
#include "core/messages/command_error.hpp"
#include "online/client/app_error.hpp"

namespace wenlo::commands {

template <class T>
Answer online_answer(online::AppResult<T> r) {
  if (!r) return Answer::error(online::app_error_to_command_error(std::move(r.error())));
  if constexpr (std::is_void_v<T>) {
    return Answer::value("null");
  } else if constexpr (std::is_same_v<T, json::Value>) {
    return Answer::value(json::write(*r));
  } else {
    return Answer::value(json::to_text(*r));
  }
}

// A flow that answers its own Answer (several outcomes of one call).
inline Answer online_answer(Answer a) { return a; }

namespace detail {

// The flow and the reply come type-erased: a coroutine frame that held a
// command's own lambda would be a type of this header with a field of no
// linkage.
template <class Outcome>
boost::asio::awaitable<void> run_online_flow(std::function<boost::asio::awaitable<Outcome>(OnlineCall&)> flow,
                                             OnlineCall call, std::function<void(Answer)> once, bool request) {
  Outcome outcome = co_await flow(call);
  if constexpr (!std::is_same_v<Outcome, Answer>) {
    if (outcome && request) request_sync(call.wakeup);
  }
  once(online_answer(std::move(outcome)));
}

}  // namespace detail

template <class Flow>
OnlineWork online_task(Flow flow, bool request = false) {
  using Outcome = typename std::invoke_result_t<Flow&, OnlineCall&>::value_type;
  return OnlineWork{[flow = std::move(flow), request](OnlineCall call, std::function<void(Answer)> reply) mutable {
    auto replied = std::make_shared<std::atomic<bool>>(false);
    auto once = [reply, replied](Answer a) {
      if (!replied->exchange(true)) reply(std::move(a));
    };
    boost::asio::co_spawn(boost::asio::make_strand(call.io),
                          detail::run_online_flow<Outcome>(flow, call, once, request),
                          [once](std::exception_ptr failure) {
                            if (!failure) return;
                            std::string text = "background task failed: ";
                            try {
                              std::rethrow_exception(failure);
                            } catch (const std::exception& e) {
                              text += e.what();
                            } catch (...) {
                              text += "unknown failure";
                            }
                            once(Answer::error(CommandError{CommandErrorCode::Internal, std::move(text)}));
                          });
  }};
}

}  // namespace wenlo::commands
