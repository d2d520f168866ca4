/*
 * Runs the sending side of an image download as a state machine. A 'D' byte starts it, the next
 * byte names the image, and after an accepting answer each block waits for an acknowledgement
 * before the next goes out. OnByte and OnTime drive it and push output to the queue they are
 * given; Deadline tells the caller when OnTime is next due. The configured faults alter answers,
 * delays, check bytes and surplus data along the way, and the statistics are counted as it goes.
 */
#include "image_exchange.h"

namespace phtsim {

void ImageExchange::OnByte(std::uint8_t b, Clock::time_point now, OutputQueue& out)
{
    switch (state_) {
    case State::AwaitNumber:
        // Any byte here is a number, even 0x44, so a second 'D' is taken as image 68 and does not
        // restart the exchange.
        OnNumber(b, now, out);
        return;
    case State::AwaitAck:
        if (b == kAck || b == kNak) {
            OnAcknowledgement(b, now, out);
            return;
        }
        break;
    case State::Idle:
    case State::Holding:
    case State::Silent:
        break;
    }
    // The station sends 'D' only to start over; any other stray byte is just recorded.
    if (b == kDownloadRequest)
        Begin(now, out);
}

void ImageExchange::OnTime(Clock::time_point now, OutputQueue& out)
{
    if (state_ == State::AwaitNumber && early_due_ && now >= *early_due_)
        SendEarlyAnswer(out);
    if (state_ == State::Holding && hold_until_ && now >= *hold_until_) {
        hold_until_.reset();
        SendBlock(out);
    }
}

std::optional<Clock::time_point> ImageExchange::Deadline() const
{
    // Empty once the early answer has gone out, so the wait for the number then has no time limit.
    if (state_ == State::AwaitNumber)
        return early_due_;
    if (state_ == State::Holding)
        return hold_until_;
    return std::nullopt;
}

void ImageExchange::Begin(Clock::time_point now, OutputQueue& out)
{
    out.Clear(); // telemetry stops for the length of the exchange
    ++stats_.requests;
    state_ = State::AwaitNumber;
    early_ = options_.faults.early_answer;
    early_due_.reset();
    if (early_) {
        early_due_ = now + BoundedDelay(options_.faults.early_answer_delay);
        // With a delay of zero the answer is due already and goes out now, not at the next
        // wake-up.
        OnTime(now, out);
    }
}

void ImageExchange::SendEarlyAnswer(OutputQueue& out)
{
    if (!early_due_)
        return;
    // Clearing the due time keeps the answer from being sent twice, as both OnTime and OnNumber
    // come here. early_ stays set so that Answer knows one was given.
    early_due_.reset();
    out.Push(Bytes{*early_});
}

void ImageExchange::OnNumber(std::uint8_t number, Clock::time_point now, OutputQueue& out)
{
    stats_.last_number = number;
    // Idle is set first so that every early return below ends the exchange.
    state_ = State::Idle;
    if (options_.faults.mute)
        return;
    // A number that arrives before the delay is over brings the early answer forward.
    SendEarlyAnswer(out);
    if (number == kNoImage) {
        ++stats_.cancelled;
        return;
    }
    const std::optional<std::uint8_t> answer = Answer(number, out);
    if (!answer)
        return;
    if (*answer == kRefusal) {
        ++stats_.refused;
        return;
    }
    ++stats_.accepted;
    // Fetched once on acceptance, so all blocks of this exchange come from the same image data.
    image_ = images_.ImageBytes(number);
    if (options_.faults.silent_after_accept)
        state_ = State::Silent;
    else
        StartBlock(0, now, out);
}

// The answer on the line for this number; none when an early answer already
// stood for it and there is no image behind it to serve.
std::optional<std::uint8_t> ImageExchange::Answer(std::uint8_t number, OutputQueue& out)
{
    if (early_)
        return *early_ == kRefusal || images_.Holds(number) ? early_ : std::nullopt;
    const std::uint8_t answer = options_.faults.refuse || !images_.Holds(number) ? kRefusal : options_.accept_byte;
    out.Push(Bytes{answer});
    return answer;
}

void ImageExchange::OnAcknowledgement(std::uint8_t b, Clock::time_point now, OutputQueue& out)
{
    // The first NAK of a block repeats it. A second one gives it up and falls through to the next
    // block, just as an ACK does, so a block is sent at most twice.
    if (b == kNak && ++naks_ == 1) {
        SendBlock(out);
        return;
    }
    if (b == kNak)
        ++stats_.given_up;
    if (block_ + 1 < kBlockCount) {
        StartBlock(block_ + 1, now, out);
        return;
    }
    // Counts reaching the end, even when blocks were given up on the way.
    ++stats_.completed;
    state_ = State::Idle;
}

void ImageExchange::StartBlock(std::size_t index, Clock::time_point now, OutputQueue& out)
{
    block_ = index;
    sends_ = 0;
    naks_ = 0;
    // The quiet time applies only to a block's first send, as a resend goes straight to SendBlock.
    const auto silence = options_.faults.silence_before.find(index);
    if (silence != options_.faults.silence_before.end() && silence->second.count() > 0) {
        hold_until_ = now + BoundedDelay(silence->second);
        state_ = State::Holding;
        return;
    }
    SendBlock(out);
}

void ImageExchange::SendBlock(OutputQueue& out)
{
    // The block iterators below rely on a full-size image; any other size ends the exchange.
    if (image_.size() != kImageSize) {
        state_ = State::Idle;
        return;
    }
    const auto first = image_.begin() + static_cast<std::ptrdiff_t>(block_ * kBlockSize);
    Bytes block(first, first + kBlockSize);
    std::uint8_t check = BlockCheck(block);
    const auto fault = options_.faults.bad_check.find(block_);
    if (fault != options_.faults.bad_check.end() && (fault->second == BadCheck::EverySend || sends_ == 0))
        check = static_cast<std::uint8_t>(~check);
    block.push_back(check);
    out.Push(std::move(block), options_.line_rate);
    const auto surplus = options_.faults.surplus_after.find(block_);
    if (sends_ == 0 && surplus != options_.faults.surplus_after.end())
        out.Push(surplus->second, options_.line_rate);
    // Counted only after the fault tests above, which need sends_ to be 0 during the first send.
    if (sends_++ > 0)
        ++stats_.resends;
    ++stats_.blocks_sent;
    stats_.sent_blocks.push_back(static_cast<std::uint16_t>(block_));
    state_ = State::AwaitAck;
}

} // namespace phtsim
