#include "process/run_events.hpp"

namespace process {

common::json::Value process_status_to_json(const ProcessStatus& status) {
    common::json::Value v = common::json::Value::object();
    v["kind"] = std::string(kind_name(status.kind));
    v["active"] = status.active;
    v["message"] = status.message;
    v["done"] = status.done ? common::json::Value(*status.done) : common::json::Value(nullptr);
    v["total"] = status.total ? common::json::Value(*status.total) : common::json::Value(nullptr);
    v["failed"] = status.failed;
    return v;
}

common::json::Value log_lines_to_json(const std::vector<LogLine>& lines) {
    common::json::Value list = common::json::Value::array();
    for (const auto& line : lines) {
        common::json::Value v = common::json::Value::object();
        v["source"] = line.source;
        v["text"] = line.text;
        list.push_back(std::move(v));
    }
    return list;
}

std::string log_file_text(const std::vector<LogLine>& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += '[';
        out += line.source;
        out += "] ";
        out += line.text;
        out += '\n';
    }
    return out;
}

}  // namespace process
