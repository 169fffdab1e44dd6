# SPDX-License-Identifier: MIT
# Computes the agreement figures of the data sets in data/ with R's psych package, as an
# independent check of the agreement library: ICC(A,1) ("ICC2" in psych's ICC()) with its
# 95 % interval, Pearson's r and Spearman's rho (each from cor.test) for data/paired.csv,
# Cohen's unweighted kappa for data/categories.csv, and the four two-way forms of the ICC
# ("ICC2", "ICC3", "ICC2k", "ICC3k") with their intervals for the k annotators of each set of
# data/raters.csv. Writes set,figure,value lines (17 significant digits) to the file named
# by its one argument, or to standard output:
#
#     Rscript tests/agreement/psych_reference.R [OUT]
#
# tests/agreement/data/psych_figures.csv holds what it wrote with psych 2.2.9 and R 4.2.2.
suppressPackageStartupMessages(library(psych))
args <- commandArgs(trailingOnly = FALSE)
script <- sub("^--file=", "", args[grep("^--file=", args)])
data <- file.path(dirname(normalizePath(script)), "data")
out <- commandArgs(trailingOnly = TRUE)
out <- if (length(out) > 0) out[1] else ""

lines <- "set,figure,value"
add <- function(set, figure, value) {
  lines <<- c(lines, paste(set, figure, sprintf("%.17g", value), sep = ","))
}

paired <- read.csv(file.path(data, "paired.csv"), stringsAsFactors = FALSE)
for (set in unique(paired$set)) {
  rows <- paired[paired$set == set, c("a", "b")]
  icc <- ICC(rows, lmer = FALSE)$results
  icc2 <- icc[icc$type == "ICC2", ]
  add(set, "icc", icc2$ICC)
  add(set, "icc_lower", icc2$`lower bound`)
  add(set, "icc_upper", icc2$`upper bound`)
  add(set, "pearson", cor(rows$a, rows$b))
  add(set, "pearson_test", cor.test(rows$a, rows$b)$estimate)
  add(set, "spearman", suppressWarnings(cor.test(rows$a, rows$b, method = "spearman"))$estimate)
}

categories <- read.csv(file.path(data, "categories.csv"), stringsAsFactors = FALSE)
for (set in unique(categories$set)) {
  rows <- categories[categories$set == set, c("a", "b")]
  # Both columns over the same levels, so that the table is square.
  levels <- sort(unique(c(rows$a, rows$b)))
  # (psych warns when its interval for kappa, not used here, is cut at +-1.)
  kappa <- suppressWarnings(
    cohen.kappa(data.frame(factor(rows$a, levels), factor(rows$b, levels))))
  add(set, "kappa", kappa$kappa)
}

raters <- read.csv(file.path(data, "raters.csv"), stringsAsFactors = FALSE)
for (set in unique(raters$set)) {
  long <- raters[raters$set == set, c("response", "rater", "value")]
  wide <- reshape(long, idvar = "response", timevar = "rater", direction = "wide")
  icc <- ICC(wide[, -1], lmer = FALSE)$results
  for (type in c("ICC2", "ICC3", "ICC2k", "ICC3k")) {
    row <- icc[icc$type == type, ]
    add(set, type, row$ICC)
    add(set, paste0(type, "_lower"), row$`lower bound`)
    add(set, paste0(type, "_upper"), row$`upper bound`)
  }
}

if (out == "") writeLines(lines) else writeLines(lines, out)
