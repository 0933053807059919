#include "git_service/history_service.hpp"

#include "git_service/git_service.hpp"

namespace wren::git_service {
namespace {

class GitHistoryService final : public services::HistoryService {
 public:
  explicit GitHistoryService(const std::string& app_data_dir) : service_(app_data_dir) {}

  std::string commit_file(const std::string& path, const std::string& message,
                          const crypto::MasterKey* key) override {
    return service_.commit_file(path, message, key);
  }
  std::string commit_saved(const std::string& path, std::string_view bytes, const std::string& message,
                           const crypto::MasterKey* key) override {
    return service_.commit_saved(path, bytes, message, key);
  }
  std::optional<std::string> key_id_for_file(const std::string& path) override {
    return service_.key_id_for_file(path);
  }
  std::optional<std::string> encryption_key_id(const std::string& folder) override {
    return service_.encryption_status(folder).key_id;
  }
  GitHistoryResult get_file_log(const std::string& path) override {
    return service_.get_file_log(path);
  }
  std::string get_file_content_at_commit(const std::string& path, const std::string& commit_hash,
                                         const crypto::MasterKey* key) override {
    return service_.get_file_content_at_commit(path, commit_hash, key);
  }
  void revert_file_to_commit(const std::string& path, const std::string& commit_hash,
                             const crypto::MasterKey* key) override {
    service_.revert_file_to_commit(path, commit_hash, key);
  }

 private:
  GitService service_;
};

}  // namespace

std::shared_ptr<services::HistoryService> make_history_service(const std::string& app_data_dir) {
  return std::make_shared<GitHistoryService>(app_data_dir);
}

}  // namespace wren::git_service
