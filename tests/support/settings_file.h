// The real settings file of the test process (under XDG_CONFIG_HOME).
#pragma once

#include <map>
#include <string>

namespace nobrel::test {

std::string SettingsPath();
void RemoveSettings();
// Writes the file as a person would edit it: [Section] then key=value lines.
void WriteSettings(const std::string& text);
std::string ReadSettings();
// The values of one section as the file holds them; empty when absent.
std::map<std::string, std::string> SettingsSection(const std::string& section);
// "Communications" with the port and line settings a working station has.
void WriteCommSettings(const std::string& port, int baud = 38400);

} // namespace nobrel::test
