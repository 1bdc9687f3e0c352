// Results that come in any order (from workers that each take runs of loans), handed on in
// loan order as soon as the loans before each are in, so that only the results that came
// early wait in memory.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace cuopr::refhost {

template <typename Result>
class InLoanOrder {
public:
  explicit InLoanOrder(std::size_t loans) : loans_(loans) {}

  // Takes the loan's result, then calls next(loan, result) for each result that is next in
  // loan order now. Throws std::logic_error for a loan that came in twice or is none of the run.
  template <typename Next>
  void take(std::size_t loan, Result result, Next&& next) {
    if (loan < next_ || loan >= loans_)
      throw std::logic_error("loan " + std::to_string(loan + 1) + " came in twice or is no loan of the run");
    const std::size_t place = loan - next_;
    if (waiting_.size() <= place) waiting_.resize(place + 1);
    if (waiting_[place]) throw std::logic_error("loan " + std::to_string(loan + 1) + " came in twice");
    waiting_[place] = std::move(result);
    ++done_;
    while (!waiting_.empty() && waiting_.front()) {
      next(next_, *waiting_.front());
      waiting_.pop_front();
      ++next_;
    }
  }

  // The results taken so far, in any order.
  std::size_t done() const { return done_; }

private:
  std::size_t loans_;
  std::deque<std::optional<Result>> waiting_;  // from loan next_ on
  std::size_t next_ = 0;
  std::size_t done_ = 0;
};

}  // namespace cuopr::refhost
