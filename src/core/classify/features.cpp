#include "core/classify/features.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace wenlo {
namespace {

constexpr std::size_t kStemLength = 5;
constexpr float kTitleWeight = 2.0f;
constexpr float kBodyWeight = 1.0f;
constexpr float kFlagWeight = 1.0f;
constexpr std::size_t kBriefWords = 4;
constexpr std::size_t kDetailedWords = 30;
constexpr std::size_t kShoutingLetters = 3;
constexpr std::string_view kCodeMarks[] = {"()", "{", "```", "::", "->", "=>"};

// The scalar value at `pos`, moving past it; ASCII, the common case, without decoding.
char32_t next_char(std::string_view text, std::size_t& pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    ++pos;
    return byte;
  }
  return next_code_point(text, pos);
}

bool is_word_char(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return is_alphanumeric(c);
}

struct Run {
  std::string_view text;
  bool all_numeric = true;
  bool all_ascii_digits = true;
  bool all_ascii = true;
};

// Splits into maximal alphanumeric runs.
template <class OnRun>
void for_each_run(std::string_view text, OnRun on_run) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    if (!is_word_char(next_char(text, pos))) continue;
    Run run;
    std::size_t end = start;
    for (std::size_t next = start; end < text.size(); end = next) {
      next = end;
      const char32_t c = next_char(text, next);
      if (!is_word_char(c)) break;
      const bool ascii_digit = c >= U'0' && c <= U'9';
      run.all_numeric = run.all_numeric && (ascii_digit || (c >= 0x80 && is_numeric(c)));
      run.all_ascii_digits = run.all_ascii_digits && ascii_digit;
      run.all_ascii = run.all_ascii && c < 0x80;
    }
    run.text = text.substr(start, end - start);
    on_run(run);
    pos = end;
  }
}

struct Words {
  std::vector<std::string> list;
  bool has_ascii_number = false;
};

Words split_words(std::string_view text) {
  Words words;
  for_each_run(text, [&](const Run& run) {
    if (run.all_numeric) {
      words.list.emplace_back("#");
    } else if (run.all_ascii) {
      auto& word = words.list.emplace_back(run.text);
      for (char& c : word) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    } else {
      words.list.push_back(to_lower(run.text));
    }
    words.has_ascii_number = words.has_ascii_number || run.all_ascii_digits;
  });
  return words;
}

// A white-space separated piece of the title with at least three letters, all capitals.
bool has_shouting(std::string_view title) {
  std::size_t letters = 0;
  bool all_upper = true;
  auto piece_shouts = [&] { return letters >= kShoutingLetters && all_upper; };
  for (std::size_t pos = 0; pos < title.size();) {
    const char32_t c = next_char(title, pos);
    if (is_white_space(c)) {
      if (piece_shouts()) return true;
      letters = 0;
      all_upper = true;
    } else if (is_alphabetic(c)) {
      ++letters;
      all_upper = all_upper && is_uppercase(c);
    }
  }
  return piece_shouts();
}

bool contains(std::string_view title, std::string_view body, std::string_view mark) {
  // The title and body are joined by a space, which no mark contains, so each
  // can be searched alone.
  return title.find(mark) != std::string_view::npos || body.find(mark) != std::string_view::npos;
}

// Builds feature names in one reused buffer, byte by byte: names are short,
// and this runs a thousand times per suggestion.
class NameBuilder {
 public:
  NameBuilder() { buffer_.reserve(128); }
  template <class... Parts>
  std::string_view make(Parts... parts) {
    buffer_.clear();
    (append(parts), ...);
    return buffer_;
  }

 private:
  void append(std::string_view part) {
    for (char c : part) buffer_.push_back(c);
  }
  std::string buffer_;
};

// Calls emit(name, weight) for every weighted occurrence of a feature; the
// same name may come many times, and `name` is only valid during the call.
template <class Emit>
void walk_features(std::string_view title, std::string_view description, Emit emit) {
  const std::string body = strip_tags(description);
  const Words title_words = split_words(title);
  const Words body_words = split_words(body);

  NameBuilder name;
  for (const auto& [words, weight] : {std::pair{&title_words.list, kTitleWeight}, std::pair{&body_words.list, kBodyWeight}}) {
    for (std::size_t i = 0; i < words->size(); ++i) {
      const std::string& word = (*words)[i];
      emit(name.make("w:", word), weight);
      if (word.size() > kStemLength && code_point_count(word) > kStemLength) {
        emit(name.make("s:", code_point_prefix(word, kStemLength)), weight);
      }
      if (i + 1 < words->size()) emit(name.make("p:", word, "_", (*words)[i + 1]), weight);
    }
  }

  const std::size_t word_count = title_words.list.size() + body_words.list.size();
  auto code = [&] {
    return std::any_of(std::begin(kCodeMarks), std::end(kCodeMarks), [&](auto mark) { return contains(title, body, mark); });
  };
  const std::pair<const char*, bool> flags[] = {
      {"#exclaim", contains(title, body, "!")},
      {"#question", contains(title, body, "?")},
      {"#shouting", has_shouting(title)},
      {"#described", !trim_white_space(body).empty()},
      {"#brief", word_count <= kBriefWords},
      {"#detailed", word_count >= kDetailedWords},
      {"#code", code()},
      {"#number", title_words.has_ascii_number || body_words.has_ascii_number},
  };
  for (const auto& [flag, holds] : flags) {
    if (holds) emit(std::string_view(flag), kFlagWeight);
  }
}

float feature_value(float summed_weight) { return 1.0f + std::log(summed_weight); }

}  // namespace

std::string strip_tags(std::string_view text) {
  // "<" and ">" are ASCII and never part of a longer UTF-8 sequence, so the
  // text can be cut at them byte-wise.
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto open = text.find('<', pos);
    out.append(text.substr(pos, open - pos));
    if (open == std::string_view::npos) break;
    const auto close = text.find('>', open + 1);
    if (close == std::string_view::npos) break;  // an unclosed tag drops the rest
    out.push_back(' ');
    pos = close + 1;
  }
  return out;
}

std::vector<std::string> classifier_words(std::string_view text) { return split_words(text).list; }

std::vector<NamedFeature> extract_features(std::string_view title, std::string_view description) {
  std::unordered_map<std::string, float> sums;
  walk_features(title, description, [&](std::string_view name, float weight) { sums[std::string(name)] += weight; });
  std::vector<NamedFeature> out;
  out.reserve(sums.size());
  for (const auto& [name, sum] : sums) out.push_back({name, feature_value(sum)});
  return out;
}

FeatureVector classifier_features(const ClassifierModel& model, std::string_view title, std::string_view description) {
  // Unknown names are dropped as they come, and the weights are summed by
  // index rather than by name: the same values, without a map of names.
  std::vector<std::pair<std::uint32_t, float>> hits;
  hits.reserve(256);
  walk_features(title, description, [&](std::string_view name, float weight) {
    if (const auto index = model.index_of(name)) hits.emplace_back(*index, weight);
  });
  std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  FeatureVector out;
  for (const auto& [index, weight] : hits) {
    if (!out.entries.empty() && out.entries.back().first == index) {
      out.entries.back().second += weight;
      continue;
    }
    out.entries.emplace_back(index, weight);
    if (!model.features[index].starts_with('#')) ++out.recognised_words;
  }
  float sum_of_squares = 0;
  for (auto& entry : out.entries) {
    entry.second = feature_value(entry.second);
    sum_of_squares += entry.second * entry.second;
  }
  if (sum_of_squares > 0) {
    const float norm = std::sqrt(sum_of_squares);
    for (auto& entry : out.entries) entry.second /= norm;
  }
  return out;
}

std::vector<float> head_logits(const ClassifierHead& head, std::size_t feature_count, const FeatureVector& features) {
  // Built with -ffp-contract=off: every product and sum is rounded on its
  // own, so scores are the same on every machine.
  std::vector<float> scores;
  scores.reserve(head.classes.size());
  for (std::size_t c = 0; c < head.classes.size(); ++c) {
    const std::int8_t* row = head.weights.data() + c * feature_count;
    float sum = 0;
    for (const auto& [index, value] : features.entries) sum += static_cast<float>(row[index]) * value;
    scores.push_back(sum * head.scale + head.biases[c]);
  }
  return scores;
}

}  // namespace wenlo
