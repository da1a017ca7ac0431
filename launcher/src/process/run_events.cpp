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

void append_log_lines_json(std::string& out, const std::vector<LogLine>& lines) {
    out += '[';
    for (const auto& line : lines) {
        if (&line != &lines.front()) out += ',';
        out += "{\"source\":";
        common::json::append_string(out, line.source);
        out += ",\"text\":";
        common::json::append_string(out, line.text);
        out += '}';
    }
    out += ']';
}

void append_log_file_text(std::string& out, const std::vector<LogLine>& lines) {
    for (const auto& line : lines) {
        out += '[';
        out += line.source;
        out += "] ";
        out += line.text;
        out += '\n';
    }
}

}  // namespace process
