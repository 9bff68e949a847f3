#include "monitor/exchange/exchange.h"

#include "monitor/exchange/requests.h"

void Exchange::Request(const MonitorRequest& request)
{
    MakeRequest(m_state, request);
}

void Exchange::Begin()
{
    m_state.RequestPending = false;
    m_state.RequestIsResend = false;
    m_state.AwaitedRunState.reset();
    m_state.AwaitedWindow.reset();
    m_line = LineStep{};
}

bool Exchange::Pass(MonitorLink& link, ExchangeView& view)
{
    return RunExchangePass(link, m_state, view, m_line, m_observers);
}

void Exchange::Loop(ExchangeHost& host)
{
    do {
        Pass(host.Link(), host);
        host.ProcessEvents();
    } while (host.ExchangeMayGoOn());
}
