#include "services.hpp"

#include "error.hpp"
#include "git_service/history_service.hpp"
#include "publishing/mod.hpp"
#include "svg_block.hpp"

namespace wren::services {
namespace {

class PipelineRenderer : public MarkdownRenderer {
 public:
  std::string markdown_to_html(std::string_view markdown, markdown_pipeline::RenderTarget target,
                               const citations::Bibliography* bibliography,
                               std::optional<citations::CslStyle> style) override {
    return markdown_pipeline::markdown_to_html(markdown, target, bibliography, style);
  }
  std::string render_svg_document(std::string_view svg) override {
    return svg_block::render_svg_document(svg);
  }
};

class SitePublisher : public PublishingService {
 public:
  publishing::PublishResult publish_document(const CitationContext& citations,
                                             const publishing::PublishingProfile& profile,
                                             const std::string& title, const std::string& markdown,
                                             const std::string& api_key) override {
    return publishing::publish(profile, title, markdown, api_key, citations);
  }
};

class ServiceSender : public FeedbackService {
 public:
  feedback::FeedbackSubmitResult submit_feedback(const std::string& endpoint,
                                                 const feedback::FeedbackDraft& draft) override {
    return feedback::send_feedback(endpoint, draft);
  }
  error_report::ReportSubmitResult submit_error_report(const std::string& endpoint,
                                                       const error_report::ErrorReport& report) override {
    return error_report::send_report(endpoint, report);
  }
};

}  // namespace

git_service::GitHistoryResult HistoryService::get_file_log(const std::string&) {
  throw UnexpectedFailure("history service: file log not available");
}

std::string HistoryService::get_file_content_at_commit(const std::string&, const std::string&,
                                                       const crypto::MasterKey*) {
  throw UnexpectedFailure("history service: content at a commit not available");
}

void HistoryService::revert_file_to_commit(const std::string&, const std::string&,
                                           const crypto::MasterKey*) {
  throw UnexpectedFailure("history service: revert not available");
}

Services built_in(const std::string& app_data_dir) {
  Services services;
  services.renderer = std::make_shared<PipelineRenderer>();
  services.history = git_service::make_history_service(app_data_dir);
  services.publishing = std::make_shared<SitePublisher>();
  services.feedback = std::make_shared<ServiceSender>();
  return services;
}

}  // namespace wren::services
