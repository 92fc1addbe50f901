// Typed page functions: host code written as an ordinary C++ callable, turned
// into the table entry that call handling runs. Parameters are converted from
// the raw JSON elements of params; what the callable returns becomes the
// call's outcome.
//
// Parameter types: std::string (a text), bool, std::int64_t, double, and as
// the last parameter rest<T>, which collects all further arguments.
// Return types: void (nothing), pageError (one error), std::pair<T, pageError>
// (a value and an error), or one value: bool, std::string, std::int64_t,
// double.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json.h"

// What a call yields, before it becomes a reply script.
struct callOutcome {
  std::string ResultJson = "null";  // the result written as JSON, when not Failed
  std::string Error;                // the rejection text, when Failed
  bool Failed = false;
};

// A handler with its parameter list reduced to what the call handling needs:
// the count, whether the last one collects further arguments, and a call that
// converts the raw JSON elements of params and runs the host code.
struct pageFunction {
  std::size_t ParameterCount = 0;
  bool Collecting = false;
  std::function<callOutcome(const std::vector<std::string>& rawParams)> Call;
};

// The error a page function yields; no text means no error.
struct pageError {
  std::optional<std::string> Text;
};

// A last parameter of this type takes every argument from its place on.
template <class T>
struct rest {
  std::vector<T> Items;
};

// Argument conversion: each returns the error text, empty when it converted.
// A JSON null keeps the fresh value (empty text, false, 0).
std::string convertArgument(const jsonValue& value, std::string& out);
std::string convertArgument(const jsonValue& value, bool& out);
std::string convertArgument(const jsonValue& value, std::int64_t& out);
std::string convertArgument(const jsonValue& value, double& out);

// Reads one raw params element and converts it.
template <class T>
std::string convertRawArgument(const std::string& raw, T& out) {
  // The parameter types take scalars and texts only: the top level is enough.
  jsonReadResult read = readJson(raw, 0);
  if (!read.Error.empty()) return "json: " + read.Error;
  return convertArgument(read.Value, out);
}

// Result writing: the JSON text, or an error text when the value has no JSON form.
struct jsonWritten {
  std::string Json;
  std::string Error;
};

jsonWritten writeResult(bool value);
jsonWritten writeResult(const std::string& value);
jsonWritten writeResult(std::int64_t value);
jsonWritten writeResult(double value);
// A C string would otherwise become a boolean.
jsonWritten writeResult(const char*) = delete;

namespace pageFunctionDetail {

template <class T>
struct isRest : std::false_type {};
template <class T>
struct isRest<rest<T>> : std::true_type {};

template <class T>
struct isPair : std::false_type {};
template <class A, class B>
struct isPair<std::pair<A, B>> : std::true_type {};

template <class T>
struct isTuple : std::false_type {};
template <class... T>
struct isTuple<std::tuple<T...>> : std::true_type {};

template <class T>
concept writable = requires(const T& value) {
  { writeResult(value) } -> std::same_as<jsonWritten>;
};

inline callOutcome failure(std::string error) {
  callOutcome outcome;
  outcome.Failed = true;
  outcome.Error = std::move(error);
  return outcome;
}

template <class T>
callOutcome valueOutcome(const T& value) {
  jsonWritten written = writeResult(value);
  if (!written.Error.empty()) return failure(std::move(written.Error));
  callOutcome outcome;
  outcome.ResultJson = std::move(written.Json);
  return outcome;
}

// What the handler yielded, as the call's outcome.
template <class R>
callOutcome outcomeOf(R&& yielded) {
  using T = std::decay_t<R>;
  if constexpr (std::is_same_v<T, pageError>) {
    if (yielded.Text) return failure(*yielded.Text);
    return callOutcome();
  } else if constexpr (isPair<T>::value) {
    static_assert(std::is_same_v<typename T::second_type, pageError>,
                  "second return value must be an error");
    if (yielded.second.Text) return failure(*yielded.second.Text);
    return valueOutcome(yielded.first);
  } else {
    static_assert(!isTuple<T>::value, "a page function yields at most two values");
    static_assert(writable<T>, "the result of a page function must have a JSON form");
    return valueOutcome(yielded);
  }
}

template <class T>
std::string convertInto(const std::vector<std::string>& raw, std::size_t place, T& out) {
  if constexpr (isRest<T>::value) {
    for (std::size_t i = place; i < raw.size(); ++i) {
      out.Items.emplace_back();
      std::string error = convertRawArgument(raw[i], out.Items.back());
      if (!error.empty()) return error;
    }
    return std::string();
  } else {
    return convertRawArgument(raw[place], out);
  }
}

// Converts every element in order into the tuple; the first failure stops.
template <class Tuple, std::size_t... I>
std::string convertAll(const std::vector<std::string>& raw, Tuple& values,
                       std::index_sequence<I...>) {
  std::string error;
  ((error.empty() ? (error = convertInto(raw, I, std::get<I>(values)), 0) : 0), ...);
  return error;
}

template <class F, class R, class... Args>
pageFunction make(F handler, std::function<R(Args...)>*) {
  using values = std::tuple<std::decay_t<Args>...>;
  constexpr std::size_t count = sizeof...(Args);
  constexpr bool collecting = [] {
    if constexpr (count == 0) {
      return false;
    } else {
      return isRest<std::tuple_element_t<count - 1, values>>::value;
    }
  }();
  constexpr bool restOnlyLast = [] {
    std::size_t rests = (0 + ... + (isRest<std::decay_t<Args>>::value ? 1 : 0));
    return rests == 0 || (rests == 1 && collecting);
  }();
  static_assert(restOnlyLast, "only the last parameter may collect further arguments");

  pageFunction function;
  function.ParameterCount = count;
  function.Collecting = collecting;
  function.Call = [handler = std::move(handler)](const std::vector<std::string>& raw) mutable {
    values converted;
    std::string error = convertAll(raw, converted, std::make_index_sequence<count>());
    if (!error.empty()) return failure(std::move(error));
    if constexpr (std::is_void_v<R>) {
      std::apply(handler, std::move(converted));
      return callOutcome();
    } else {
      return outcomeOf(std::apply(handler, std::move(converted)));
    }
  };
  return function;
}

}  // namespace pageFunctionDetail

// The table entry for a callable (a lambda, a function pointer, a
// std::function). The call checks nothing about the number of elements:
// call handling applies the arity rule first.
template <class F>
pageFunction makePageFunction(F handler) {
  using signature = decltype(std::function{handler});
  return pageFunctionDetail::make(std::move(handler), static_cast<signature*>(nullptr));
}
