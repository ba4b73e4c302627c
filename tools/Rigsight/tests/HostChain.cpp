#include "HostChain.h"

const HostChainTexts kPingChainTexts = {
    " /C echo -------------- >> report.txt & echo PING RESULTS >> report.txt & echo -------------- >> report.txt",
    " & echo pinging: ",
    " >> report.txt & ping ",
    " >> report.txt",
};

const HostChainTexts kPathpingChainTexts = {
    " /C echo -------------- >> report.txt & echo Pathping RESULTS >> report.txt & echo -------------- >> report.txt",
    " & echo pathing: ",
    " >> report.txt & pathping -n -q 1 ",
    " >> report.txt",
};

std::string BuildHostChain(const HostChainTexts& texts, const std::string& hostList) {
    std::string chain = texts.header;
    std::string remaining = hostList;
    for (;;) {
        std::size_t blank = remaining.find(' ');
        std::string host = remaining.substr(0, blank);
        chain += texts.beforeHost;
        chain += host;
        chain += texts.betweenHosts;
        chain += host;
        chain += texts.afterHost;
        // A list that ends in a blank gives one last fragment with an empty
        // name; a lone blank left over ends the list without another.
        if (blank == std::string::npos || remaining == " ") break;
        remaining.erase(0, blank + 1);
    }
    return chain;
}
