/*
 * Runs one HTTP request on a detached thread and turns its byte chunks into lines for a consumer.
 * start() launches runTransfer(), whose callbacks feed receivedResponse() and receivedData(), and
 * completed() closes the sequence. Lines pass from buffer_ through cutLines() either to the
 * attached consumer or into pending_, which body() empties before it attaches. Either completed()
 * or body() delivers the tail and the end, depending on which comes second. Each method takes what
 * it needs under lock_ and calls out after releasing it.
 */
#include "core/session/LineStream.h"

#include <thread>

#include "core/foundation/Log.h"
#include "core/text/Unicode.h"

namespace scrivlet {

std::string lineText(std::string_view bytes) {
    while (!bytes.empty() && bytes.front() == '\r') bytes.remove_prefix(1);
    while (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
    // Repair runs on a whole cut line, so a multibyte character split between two chunks has been
    // joined again before it is checked.
    return text::sanitizeUtf8(bytes);
}

LineStream::LineStream(Http::Request request, double timeout, Limits limits, std::function<bool()> wanted)
    : request_(std::move(request)), timeout_(timeout), limits_(limits), wanted_(std::move(wanted)) {}

std::shared_ptr<LineStream> LineStream::make(Http::Request request, double timeout, Limits limits,
                                             std::function<bool()> wanted) {
    // The constructor is private, out of reach of make_shared; start() needs shared ownership for
    // shared_from_this().
    return std::shared_ptr<LineStream>(new LineStream(std::move(request), timeout, limits, std::move(wanted)));
}

void LineStream::start(HeadHandler handler) {
    std::optional<HeadResult> known;
    bool open = false;
    {
        std::lock_guard lock(lock_);
        // The head is tested before the failure: a transfer that broke after its head still
        // answers with the head here, and the failure reaches the consumer's end.
        if (response_) {
            known = *response_;
        } else if (failure_) {
            known = ClientError::transport(*failure_);
        } else if (finished_) {
            known = ClientError::emptyResponse();
        } else {
            responseWaiter_ = std::move(handler);
            open = !opened_;
            opened_ = true;
        }
    }
    if (known) {
        handler(std::move(*known));
        return;
    }
    if (open) {
        // The transfer keeps the stream alive until it has completed.
        std::thread([self = shared_from_this()] { self->runTransfer(); }).detach();
    }
}

void LineStream::runTransfer() {
    Http::Request request = request_;
    request.timeout = timeout_;
    Http::Sink sink;
    sink.onHead = [this](Http::Head head) { receivedResponse(std::move(head)); };
    sink.onData = [this](std::string_view bytes) { return receivedData(bytes); };
    sink.wanted = wanted_;
    auto failure = Http::perform(request, sink);
    if (failure) {
        std::lock_guard lock(lock_);
        // The error code stays; the text becomes the limit that receivedData() recorded before it
        // stopped the transfer.
        if (overLimit_) failure = Http::TransportError(failure->code(), *overLimit_);
    }
    completed(std::move(failure));
}

void LineStream::receivedResponse(Head head) {
    HeadHandler waiter;
    {
        std::lock_guard lock(lock_);
        waiter = std::move(responseWaiter_);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly;
        // completed() then finds no waiter to answer a second time.
        responseWaiter_ = nullptr;
        response_ = head;
    }
    if (waiter) waiter(std::move(head));
}

// With "ab\ncd\nef" in the buffer, this yields "ab" and "cd" and leaves "ef" for the next chunk.
// Two feeds in a row yield an empty line.
void LineStream::cutLines(std::vector<std::string>& into) {
    std::size_t from = 0;
    for (auto feed = buffer_.find('\n'); feed != std::string::npos; feed = buffer_.find('\n', from)) {
        into.push_back(lineText(std::string_view(buffer_).substr(from, feed - from)));
        from = feed + 1;
    }
    buffer_.erase(0, from);
}

bool LineStream::receivedData(std::string_view bytes) {
    std::vector<std::string> cut;
    std::function<void(std::string)> deliver;
    bool within = true;
    {
        std::lock_guard lock(lock_);
        received_ += bytes.size();
        if (received_ > limits_.maxBodyBytes) {
            overLimit_ = "the reply was longer than " + std::to_string(limits_.maxBodyBytes) + " bytes";
            return false;
        }
        buffer_.append(bytes);
        cutLines(cut);
        // Measured after cutting, so this counts the unfinished rest and not the short lines of a
        // large chunk. Lines already cut from this chunk are still handed on.
        if (buffer_.size() > limits_.maxLineBytes) {
            overLimit_ = "a line of the reply was longer than " + std::to_string(limits_.maxLineBytes) + " bytes";
            within = false;
        }
        if (lines_) {
            deliver = lines_->line;
        } else {
            for (auto& line : cut) pending_.push_back(std::move(line));
            // Emptied so that the loop below does not call deliver, which is unset without a
            // consumer.
            cut.clear();
        }
    }
    for (auto& line : cut) deliver(std::move(line));
    return within;
}

void LineStream::completed(std::optional<Http::TransportError> error) {
    std::vector<std::string> last;
    std::optional<Consumer> consumer;
    HeadHandler waiter;
    {
        std::lock_guard lock(lock_);
        finished_ = true;
        failure_ = error;
        if (!buffer_.empty()) {
            tail_ = lineText(buffer_);
            buffer_.clear();
        }
        if (lines_) {
            last.swap(pending_);
            consumer = std::move(lines_);
            // Moving out of an optional leaves it engaged, hence the reset.
            lines_.reset();
        }
        waiter = std::move(responseWaiter_);
        responseWaiter_ = nullptr;
    }
    if (consumer) {
        for (auto& line : last) consumer->line(std::move(line));
        deliverTail(*consumer);
    }
    if (error) Log::line("  network: " + error->description());
    const std::optional<ClientError> failure =
        error ? std::optional<ClientError>(ClientError::transport(*error)) : std::nullopt;
    if (consumer) consumer->end(failure);
    // A transfer that ends without ever sending a head leaves nothing to wait for.
    if (waiter) waiter(failure ? HeadResult(*failure) : HeadResult(ClientError::emptyResponse()));
}

// The swap takes the tail out under the lock, so a later call finds none.
void LineStream::deliverTail(const Consumer& consumer) {
    std::optional<std::string> tail;
    {
        std::lock_guard lock(lock_);
        tail.swap(tail_);
    }
    if (!tail) return;
    if (consumer.unterminated) consumer.unterminated(std::move(*tail));
    else consumer.line(std::move(*tail));
}

void LineStream::body(Consumer consumer) {
    std::unique_lock lock(lock_);
    std::vector<std::string> batch;
    batch.swap(pending_);
    // Lines that arrive while a batch is handed over land in `pending_` and go in the next pass.
    while (!batch.empty()) {
        lock.unlock();
        for (auto& line : batch) consumer.line(std::move(line));
        // Cleared before the swap, or the spent strings would return to pending_ and be delivered
        // again.
        batch.clear();
        lock.lock();
        batch.swap(pending_);
    }
    // Still under the lock that found pending_ empty: no line or completion can slip in before the
    // consumer is attached below.
    if (finished_) {
        // The same error the consumer would have got had it been attached: one failure, one type.
        const auto failure = failure_;
        lock.unlock();
        deliverTail(consumer);
        consumer.end(failure ? std::optional<ClientError>(ClientError::transport(*failure)) : std::nullopt);
        return;
    }
    lines_ = std::move(consumer);
}

}  // namespace scrivlet
