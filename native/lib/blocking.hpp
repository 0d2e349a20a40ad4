#pragma once
// blocking(job): file work on the blocking pool, answered to the waiting task as a Result;
// own_thread(job) for long network work.
#include <exception>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "framework/result.hpp"
#include "lib/task_pool.hpp"

namespace velk::rt {

namespace detail {
template <class T>
struct AsResult {
  using type = Result<T>;
};
template <class T>
struct AsResult<Result<T>> {
  using type = Result<T>;
};
// Logs what the job threw and answers "background task failed".
Error job_failed(std::exception_ptr ep);
}  // namespace detail

// What blocking(job) answers: the job's Result as it is, or its value wrapped in one.
template <class F>
using BlockingResult = typename detail::AsResult<std::invoke_result_t<F&>>::type;

// Runs `job` on the blocking pool and resumes the caller with its answer; a job that throws
// answers "background task failed". The caller stays suspended meanwhile, so the job is used in
// place and never copied.
//
// g++ 12 destroys a temporary with a non-trivial destructor inside a co_await expression twice,
// so a job that owns such values must be a named variable (`auto job = ...; co_await
// blocking(job);`); a temporary is accepted only when it has nothing to destroy.
namespace detail {
// The job run where `start` puts it (given a callable to run once), answered on the caller's
// executor.
template <class F, class Start>
Task<BlockingResult<std::remove_reference_t<F>>> run_elsewhere(F&& job, Start start) {
  using Job = std::remove_reference_t<F>;
  using Out = BlockingResult<Job>;
  Job* fn = &job;
  return asio::async_initiate<const asio::use_awaitable_t<>, void(Out)>(
      [fn, start](auto handler) {
        auto ex = asio::get_associated_executor(handler, task_pool().get_executor());
        start([fn, handler = std::move(handler), ex]() mutable {
          auto answer = [fn]() -> Out {
            try {
              if constexpr (std::is_void_v<std::invoke_result_t<Job&>>) {
                (*fn)();
                return Out{};
              } else {
                return Out((*fn)());
              }
            } catch (...) {
              return detail::job_failed(std::current_exception());
            }
          }();
          asio::post(ex, [handler = std::move(handler), answer = std::move(answer)]() mutable {
            std::move(handler)(std::move(answer));
          });
        });
      },
      asio::use_awaitable);
}

// Starts `work` on a new detached thread; where no thread can be made, on the blocking pool.
template <class W>
void start_thread(W&& work) {
  auto shared = std::make_shared<std::decay_t<W>>(std::forward<W>(work));
  try {
    std::thread([shared] { (*shared)(); }).detach();
  } catch (const std::system_error&) {
    asio::post(blocking_pool(), [shared] { (*shared)(); });
  }
}
}  // namespace detail

// Runs `job` on the blocking pool and resumes the caller with its answer; a job that throws
// answers "background task failed". The caller stays suspended meanwhile, so the job is used in
// place and never copied.
//
// g++ 12 destroys a temporary with a non-trivial destructor inside a co_await expression twice,
// so a job that owns such values must be a named variable (`auto job = ...; co_await
// blocking(job);`); a temporary is accepted only when it has nothing to destroy.
template <class F>
Task<BlockingResult<std::remove_reference_t<F>>> blocking(F&& job) {
  static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_reference_t<F>>,
                "name the job in a variable first: g++ 12 destroys such a temporary twice");
  return detail::run_elsewhere(job, [](auto work) { asio::post(blocking_pool(), std::move(work)); });
}

// The same on a thread of its own, for a job that may wait on the network for minutes: the
// pool's few threads stay free for the file and configuration commands.
template <class F>
Task<BlockingResult<std::remove_reference_t<F>>> own_thread(F&& job) {
  static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_reference_t<F>>,
                "name the job in a variable first: g++ 12 destroys such a temporary twice");
  return detail::run_elsewhere(job, [](auto work) { detail::start_thread(std::move(work)); });
}

}  // namespace velk::rt
