#include "support/fakebackendserver.h"

#include <httplib.h>

#include <QByteArray>

#include <algorithm>
#include <cctype>

namespace quorlin::test {

std::string FakeBackendServer::Request::header(const std::string &name) const
{
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::string FakeBackendServer::Request::param(const std::string &name) const
{
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

FakeBackendServer::FakeBackendServer()
{
    httplib::Server &server = m_server.server();
    server.Post("/auth/v1/token", [this](const httplib::Request &req, httplib::Response &res) {
        const std::string route = "token:" + req.get_param_value("grant_type");
        {
            std::unique_lock lock(m_mutex);
            if (m_holding) {
                ++m_held;
                m_released.wait(lock, [this] { return !m_holding; });
                --m_held;
            }
        }
        answer(route, req, res);
    });
    server.Post("/functions/v1/delete-account",
                [this](const httplib::Request &req, httplib::Response &res) {
                    answer(deleteAccount, req, res);
                });
    server.Get("/rest/v1/plan", [this](const httplib::Request &req, httplib::Response &res) {
        answer(plans, req, res);
    });
    server.Get("/rest/v1/profile", [this](const httplib::Request &req, httplib::Response &res) {
        answer(profile, req, res);
    });
    server.Post("/rest/v1/rpc/usage_summary",
                [this](const httplib::Request &req, httplib::Response &res) {
                    answer(usageSummary, req, res);
                });
}

FakeBackendServer::~FakeBackendServer()
{
    release();
    m_server.stop();
}

bool FakeBackendServer::start()
{
    return m_server.start();
}

void FakeBackendServer::answer(const std::string &route, const httplib::Request &req,
                               httplib::Response &res)
{
    Request recorded;
    recorded.method = req.method;
    recorded.path = req.path;
    recorded.target = req.target;
    recorded.body = req.body;
    for (const auto &[name, value] : req.params)
        recorded.params.emplace(name, value);
    for (const auto &[name, value] : req.headers) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        recorded.headers[lower] = value;
    }

    Reply reply{500, {}, "application/json"};
    {
        std::lock_guard lock(m_mutex);
        m_log[route].push_back(std::move(recorded));
        const auto it = m_replies.find(route);
        if (it != m_replies.end())
            reply = it->second;
    }
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType.c_str());
}

void FakeBackendServer::setReply(const std::string &route, Reply reply)
{
    std::lock_guard lock(m_mutex);
    m_replies[route] = std::move(reply);
}

std::vector<FakeBackendServer::Request> FakeBackendServer::requests(const std::string &route) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_log.find(route);
    return it == m_log.end() ? std::vector<Request>() : it->second;
}

void FakeBackendServer::holdTokenReplies()
{
    std::lock_guard lock(m_mutex);
    m_holding = true;
}

void FakeBackendServer::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_holding = false;
    }
    m_released.notify_all();
}

int FakeBackendServer::heldCount() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

std::string makeJwt(const std::string &payloadJson)
{
    const QByteArray payload = QByteArray::fromStdString(payloadJson).toBase64(
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return "eyJhbGciOiJIUzI1NiJ9." + payload.toStdString() + ".c2lnbmF0dXJl";
}

std::string tokenResponse(const std::string &accessToken, const std::string &refreshToken,
                          const std::string &extraMembers)
{
    std::string body = "{\"access_token\":\"" + accessToken + "\",\"refresh_token\":\""
        + refreshToken + "\",\"token_type\":\"bearer\"";
    if (!extraMembers.empty())
        body += "," + extraMembers;
    return body + "}";
}

} // namespace quorlin::test
