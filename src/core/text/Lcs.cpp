#include "core/text/Lcs.h"

#include <algorithm>
#include <cmath>

namespace scrivlet::text {

LcsRows::LcsRows(const std::vector<int>& a, const std::vector<int>& b)
    : a_(a), b_(b), n_(a.size()), m_(b.size()),
      k_(std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n_ + 1)))))) {
    std::vector<std::uint32_t> next(m_ + 1, 0), cur(m_ + 1, 0);
    checkpoints_[n_] = next;
    for (std::size_t i = n_; i-- > 0;) {
        fill(i, next, cur);
        if (i % k_ == 0) checkpoints_[i] = cur;
        std::swap(next, cur);
    }
}

const std::vector<std::uint32_t>& LcsRows::row(std::size_t i) {
    if (auto it = checkpoints_.find(i); it != checkpoints_.end()) return it->second;
    const std::size_t start = (i / k_) * k_;
    if (start != blockStart_ || block_.empty()) loadBlock(start);
    return block_[i - start];
}

void LcsRows::fill(std::size_t i, const std::vector<std::uint32_t>& next, std::vector<std::uint32_t>& cur) const {
    cur[m_] = 0;
    for (std::size_t j = m_; j-- > 0;) cur[j] = a_[i] == b_[j] ? next[j + 1] + 1 : std::max(next[j], cur[j + 1]);
}

void LcsRows::loadBlock(std::size_t start) {
    const std::size_t end = std::min(start + k_, n_);  // a checkpoint
    block_.assign(end - start, std::vector<std::uint32_t>(m_ + 1, 0));
    const std::vector<std::uint32_t>* next = &checkpoints_.at(end);
    for (std::size_t i = end; i-- > start;) {
        fill(i, *next, block_[i - start]);
        next = &block_[i - start];
    }
    blockStart_ = start;
}

}  // namespace scrivlet::text
