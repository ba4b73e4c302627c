#pragma once
// The test model: every diagnostic test is a BaseTest whose Run takes its own
// copy of the test argument (narrow text in the ANSI code page) and returns
// true on success.

#include <string>

class BaseTest {
public:
    // The test's name, fixed by each class; the report never uses it.
    const std::string name;

    virtual bool Run(std::string argument) = 0;

protected:
    explicit BaseTest(const char* testName) : name(testName) {}
    // Tests are owned as values of their own classes, never deleted through a
    // BaseTest pointer; a protected destructor keeps it that way.
    ~BaseTest() = default;
    BaseTest(const BaseTest&) = default;
    BaseTest& operator=(const BaseTest&) = delete;
};
