#include <gtest/gtest.h>

#include <string>
#include <typeindex>

#include "core/json/shape.hpp"
#include "sample_records.hpp"

namespace sample {
namespace {

using wenlo::json::Form;
using wenlo::json::Shapes;

constexpr const char* kLevel = R"(export type Level = "none" | "low" | "medium" | "high" | "urgent";
)";

std::string declared(std::type_index type, Form form) {
  Shapes shapes;
  shapes.described(type, form);
  EXPECT_TRUE(shapes.missing().empty());
  return shapes.text();
}

// What the writer always writes is a key that is there; what the reader fills
// in may be left out by a sender, and null stands for none either way.
TEST(Shape, EachRuleInEachForm) {
  struct Case {
    std::type_index type;
    Form form;
    std::string text;
  };
  const Case cases[] = {
      {typeid(Item), Form::Written, std::string(R"(export interface Item {
  id: string;
  count: number;
  small: number;
  owner: string | null;
  done: boolean;
  ratio: number;
  at: string;
  tags: string[];
  level: Level;
}

)") + kLevel},
      {typeid(Item), Form::Read, std::string(R"(export interface Item {
  id: string;
  count: number;
  small: number;
  owner?: string | null;
  done: boolean;
  ratio: number;
  at: string;
  tags: string[];
  level: Level;
}

)") + kLevel},
      {typeid(Defaults), Form::Written, R"(export interface Defaults {
  title: string;
  note: string;
  every: number;
  days: number | null;
}
)"},
      {typeid(Defaults), Form::Read, R"(export interface Defaults {
  title: string;
  note?: string;
  every?: number;
  days?: number | null;
}
)"},
      {typeid(Step), Form::Written, R"(export interface Step {
  seq?: number;
  id: string;
  sealed?: string;
}
)"},
      {typeid(Step), Form::Read, R"(export interface Step {
  seq?: number | null;
  id: string;
  sealed?: string | null;
}
)"},
      {typeid(Change), Form::Written, R"(export interface Change {
  id: string;
  owner?: string | null;
}
)"},
      {typeid(Entry), Form::Written, R"(export type Entry = {
  id: string;
  via: string;
} & Trigger;

export type Trigger =
  | { kind: "created" }
  | { kind: "movedTo"; stateId: string }
  | { kind: "renamed"; from: string; to: string };
)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(declared(c.type, c.form), c.text) << c.type.name() << (c.form == Form::Read ? " read" : " written");
  }
}

// Named twice, a type is declared once, in the form it was first named in:
// a written record can always be sent back.
TEST(Shape, DeclaredOnceInItsFirstForm) {
  Shapes shapes;
  EXPECT_EQ(shapes.described(typeid(Defaults), Form::Written), "Defaults");
  EXPECT_EQ(shapes.described(typeid(Defaults), Form::Read), "Defaults");
  EXPECT_EQ(shapes.text(), declared(typeid(Defaults), Form::Written));
}

// A type whose conversions are written by hand has no form: it is named in
// `missing`, so the generator can refuse rather than write `unknown`.
TEST(Shape, TypeWithoutAFormIsMissing) {
  Shapes shapes;
  EXPECT_EQ(shapes.described(typeid(int), Form::Written), "unknown");
  EXPECT_EQ(shapes.missing().size(), 1U);
  EXPECT_EQ(shapes.text(), "");
}

TEST(Shape, KeysAndTextsQuotedWhereTheyMust) {
  EXPECT_EQ(wenlo::json::ts_key("in_"), "in_");
  EXPECT_EQ(wenlo::json::ts_key("$ref"), "$ref");
  EXPECT_EQ(wenlo::json::ts_key("2fa"), "\"2fa\"");
  EXPECT_EQ(wenlo::json::ts_key("issue-id"), "\"issue-id\"");
  EXPECT_EQ(wenlo::json::ts_string(R"(say "hi" \ bye)"), R"("say \"hi\" \\ bye")");
}

}  // namespace
}  // namespace sample
