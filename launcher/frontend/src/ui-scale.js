// The interface-size choices and the automatic size for a window. Pure: the unit tests import it.

export const UI_SCALE_CHOICES = [
  { value: 'auto', label: 'Auto' },
  { value: '0.9', label: '90%' },
  { value: '1', label: '100%' },
  { value: '1.15', label: '115%' },
  { value: '1.3', label: '130%' },
];

// Logical window size 1040 × 700 is 100 %; steps of 5 %, from 85 % to 150 %.
export function autoUiScaleFor(width, height) {
  const s = Math.min(width / 1040, height / 700);
  const stepped = Math.round(s / 0.05) * 0.05;
  return Math.min(1.5, Math.max(0.85, Math.round(stepped * 100) / 100));
}
