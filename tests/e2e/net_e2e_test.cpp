// Transfers through the built vlhost and libvelmora.so against a local origin: the body and
// the response state a user sees, a refused connection's code, the trace of the last call.
#include <gtest/gtest.h>

#include <string>

#include "process/run_program.h"
#include "support/test_servers.h"

TEST(NetE2E, GetPostAndTheLastTransfersState) {
  vltest_net::HttpOrigin origin;
  const std::string echo = origin.url("/echo/e2e");
  const auto run = vltest_process::vlhost(
      {"VL_HTTP_POST ( \"" + echo + "\" ; \"k=v\" )", "VL_HTTP_ResponseCode",
       "VL_HTTP_ResponseHeaders ( \"content-type\" )"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("POST /echo/e2e\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nk=v\n200\ntext/plain\n"), std::string::npos) << run.out;

  const std::string absent = "http://127.0.0.1:" + std::to_string(vltest_net::free_port()) + "/";
  const auto refused = vltest_process::vlhost(
      {"VL_HTTP_GET ( \"" + absent + "\" )", "VL_HTTP_ResponseCode"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("error: 7"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "0\n");  // a failed call prints no result
}
