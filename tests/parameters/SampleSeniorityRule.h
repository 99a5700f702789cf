#pragma once
// The seniority rule the count tests share.
#include "SeniorityRule.h"

namespace parameterstest {

// Y = 365, H = 8, brackets 1 ~ 3 years: 7 days, 3 ~ 5: 10 days, 5 ~ 10: 14 days, over 10 years
// 1 day more per year, maximum 30 days; counted on 2024-01-01.
inline qz::parameters::SeniorityRule sampleRule()
{
    qz::parameters::SeniorityRule rule;
    rule.ruleNo = QStringLiteral("R1");
    rule.baseDate = QDate(2024, 1, 1);
    rule.brackets[0] = {1.0, 3.0, 7};
    rule.brackets[1] = {3.0, 5.0, 10};
    rule.brackets[2] = {5.0, 10.0, 14};
    rule.overYear = 10;
    rule.perYear = 1;
    rule.incDay = 1;
    rule.dayHr = 8;
    rule.yearDay = 365;
    rule.maxDays = 30;
    return rule;
}

} // namespace parameterstest
