// The messages between a worker process and the parent: a frame is a kind byte, a 32-bit
// length and that many bytes. Both ends are the same program on the same machine, so
// numbers travel in the machine's own byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "refhost/store/loan_result.h"

namespace cuopr::refhost {

enum class FrameKind : std::uint8_t {
  result = 'R',    // a loan's index and result
  question = 'Q',  // a stop prompt: the loan's index and the message; the parent answers
  failure = 'F',   // the worker cannot go on: a message
  locked = 'L',    // the worker met a lock that outlasted the lock wait: a message
  refusal = 'X',   // the module refused a call: the message with its code
};

// The parent's one-byte answers to a question.
inline constexpr char kAnswerEnd = 'E';
inline constexpr char kAnswerGoOn = 'G';

struct Frame {
  FrameKind kind;
  std::string_view payload;  // inside the buffer that it was read from
};

// Appends a frame to `out`.
void append_frame(std::string& out, FrameKind kind, std::string_view payload);
// The whole frame that starts at `used` in `buffer`, moving `used` past it; nothing when the
// buffer holds no whole frame there yet. The caller drops the bytes used once it has read
// all it can, rather than moving the rest of the buffer forward after every frame.
std::optional<Frame> next_frame(std::string_view buffer, std::size_t& used);

std::string encode_result(std::size_t loan, const LoanResult& result);
// Throws std::runtime_error on a payload that is not a result.
LoanResult decode_result(std::string_view payload, std::size_t& loan);

std::string encode_question(std::size_t loan, std::string_view message);
std::string decode_question(std::string_view payload, std::size_t& loan);

}  // namespace cuopr::refhost
