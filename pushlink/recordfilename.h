#pragma once
// Names of local recordings: "<folder>/<yyyy-mm-dd_hh-mm-ss>.flv" in local
// time, with "_2", "_3", ... when that name is taken.

#include <ctime>
#include <string>

std::string recordFilePath(const std::string& folder, std::time_t when);
