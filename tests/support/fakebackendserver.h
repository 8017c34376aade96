#pragma once

#include "support/localhttpserver.h"

#include <QString>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace quorlin::test {

// A fake of the hosted backend on 127.0.0.1: the token endpoint ("auth/v1/token" with the grants
// "pkce" and "refresh_token"), "functions/v1/delete-account" and the REST queries "rest/v1/plan",
// "rest/v1/profile" and "rest/v1/rpc/usage_summary". Each answers with the reply set for it (by
// default 500 with an empty body) and records every request it received.
//
// Threads: the server answers on its own threads; the setters and getters lock.
class FakeBackendServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
    };

    struct Request {
        std::string method;
        std::string path;   // without the query
        std::string target; // the raw request target, query included
        std::multimap<std::string, std::string> params; // decoded query
        std::map<std::string, std::string> headers;     // names in lower case
        std::string body;

        std::string header(const std::string &name) const;
        std::string param(const std::string &name) const;
    };

    // Route keys for setReply() and requests().
    static inline const std::string pkceGrant = "token:pkce";
    static inline const std::string refreshGrant = "token:refresh_token";
    static inline const std::string deleteAccount = "delete-account";
    static inline const std::string plans = "plan";
    static inline const std::string profile = "profile";
    static inline const std::string usageSummary = "usage_summary";

    FakeBackendServer();
    ~FakeBackendServer();

    bool start();
    // "http://127.0.0.1:<port>" without a trailing slash.
    QString baseUrl() const { return m_server.baseUrl(); }
    // Stops listening: later calls find the network down.
    void stop() { m_server.stop(); }

    void setReply(const std::string &route, Reply reply);
    std::vector<Request> requests(const std::string &route) const;

    // While held, the token endpoint keeps its answers back until release() (or destruction).
    void holdTokenReplies();
    void release();
    // The number of token requests waiting in holdTokenReplies().
    int heldCount() const;

private:
    void answer(const std::string &route, const httplib::Request &req, httplib::Response &res);

    LocalHttpServer m_server;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::map<std::string, Reply> m_replies;            // guarded by m_mutex
    std::map<std::string, std::vector<Request>> m_log; // guarded by m_mutex
    bool m_holding = false;                            // guarded by m_mutex
    int m_held = 0;                                    // guarded by m_mutex
};

// A token in JWT form whose payload is the given JSON (signature and header are placeholders).
std::string makeJwt(const std::string &payloadJson);

// A token endpoint answer with the given tokens and an extra JSON members text (for example
// "\"expires_in\":120,\"user\":{...}") appended.
std::string tokenResponse(const std::string &accessToken, const std::string &refreshToken,
                          const std::string &extraMembers = {});

} // namespace quorlin::test
