// The web benchmarks' figures: medians and tenths of milliseconds.
export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
export const round = (ms) => Math.round(ms * 10) / 10;
