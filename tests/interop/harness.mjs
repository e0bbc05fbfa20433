// The interop scripts' own small runner: named tests that go on after a
// failure, and the summary with the exit status.
let passed = 0
let failed = 0

export async function test (name, body) {
  try {
    await body()
    passed++
  } catch (e) {
    failed++
    console.log(`FAIL ${name}\n  ${e.stack || e}`)
  }
}

export function check (condition, message) {
  if (!condition) throw new Error(message)
}

export function finish (label = '') {
  console.log(`${label}${passed} passed, ${failed} failed`)
  process.exit(failed ? 1 : 0)
}
