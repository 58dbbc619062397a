// A printer port for tests: scripted statuses and failures, every byte recorded, opens and closes counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "printer/port.hpp"

class RecordingPort final : public PrinterPort {
  public:
    // Statuses returned by successive status reads; the last one repeats. Ready (0x90) unless told.
    RecordingPort& statuses(std::initializer_list<uint8_t> values) {
        statuses_.assign(values);
        next_status_ = 0;
        return *this;
    }
    // The next `count` opens fail with `reason`.
    RecordingPort& fail_opens(int count, std::string reason) {
        failing_opens_ = count;
        open_reason_ = std::move(reason);
        return *this;
    }
    // In each of the next `attempts` attempts, the byte after the first `bytes` is refused with `reason`.
    RecordingPort& stop_after(std::size_t bytes, std::string reason, int attempts = 1) {
        stop_at_ = bytes;
        stopping_attempts_ = attempts;
        stop_reason_ = std::move(reason);
        return *this;
    }
    // The next finish_sending fails with `reason`.
    RecordingPort& fail_finish(std::string reason) {
        finish_reason_ = std::move(reason);
        return *this;
    }

    PortResult open_port() override {
        if (open_) ++misuse_;
        ++opens_;
        if (failing_opens_ > 0) {
            --failing_opens_;
            return {false, open_reason_};
        }
        open_ = true;
        attempts_.emplace_back();
        stopping_now_ = stopping_attempts_ > 0;
        if (stopping_now_) --stopping_attempts_;
        return {true, {}};
    }

    PortStatus read_printer_status() override {
        if (!open_) ++misuse_;
        ++status_reads_;
        if (statuses_.empty()) return {STATUS_NOT_BUSY | STATUS_SELECTED, {}};
        const uint8_t status = statuses_[next_status_];
        if (next_status_ + 1 < statuses_.size()) ++next_status_;
        return {status, {}};
    }

    ByteResult print_byte(uint8_t byte) override {
        ++byte_calls_;
        if (!open_) {
            ++misuse_;
            return {false, "not open"};
        }
        if (stopping_now_ && attempts_.back().size() >= stop_at_) return {false, stop_reason_};
        attempts_.back().push_back(byte);
        sent_.push_back(byte);
        return {true, {}};
    }

    PortResult finish_sending() override {
        if (!open_) ++misuse_;
        ++finishes_;
        if (!finish_reason_.empty()) {
            std::string reason = std::move(finish_reason_);
            finish_reason_.clear();
            return {false, reason};
        }
        return {true, {}};
    }

    void close_port() override {
        ++closes_;
        open_ = false;
    }

    // Every byte taken, over all attempts, in order.
    const std::vector<uint8_t>& sent() const { return sent_; }
    // The bytes taken in each attempt that opened.
    const std::vector<std::vector<uint8_t>>& attempts() const { return attempts_; }
    int opens() const { return opens_; }
    int closes() const { return closes_; }
    int status_reads() const { return status_reads_; }
    int finishes() const { return finishes_; }
    // print_byte calls, taken or not.
    int byte_calls() const { return byte_calls_; }
    bool is_open() const { return open_; }
    // Calls out of order: a byte or a status without an open port, an open while open.
    int misuse() const { return misuse_; }

  private:
    std::vector<uint8_t> statuses_;
    std::size_t next_status_ = 0;
    int failing_opens_ = 0;
    std::string open_reason_;
    std::size_t stop_at_ = 0;
    int stopping_attempts_ = 0;
    bool stopping_now_ = false;
    std::string stop_reason_;
    std::string finish_reason_;

    bool open_ = false;
    std::vector<uint8_t> sent_;
    std::vector<std::vector<uint8_t>> attempts_;
    int opens_ = 0;
    int closes_ = 0;
    int status_reads_ = 0;
    int finishes_ = 0;
    int byte_calls_ = 0;
    int misuse_ = 0;
};
