import { describe, expect, it } from 'vitest';
import { detectLanguage } from './languageDetector';
import { languageNamedIn } from './languages';

describe('detectLanguage', () => {
  it.each([
    [
      'python',
      'import os\n\ndef read_config(path):\n    with open(path) as f:\n        return f.read()\n',
    ],
    [
      'typescript',
      'interface User {\n  id: string;\n}\nexport const greet = (user: User): string => `hi ${user.id}`;\n',
    ],
    [
      'javascript',
      "const express = require('express');\nconst app = express();\napp.get('/', (req, res) => res.send('ok'));\nconsole.log('up');\n",
    ],
    [
      'go',
      'package main\n\nimport "fmt"\n\nfunc main() {\n\tname := "x"\n\tfmt.Println(name)\n}\n',
    ],
    [
      'rust',
      'use std::collections::HashMap;\n\nfn main() {\n    let mut map = HashMap::new();\n    println!("{:?}", map);\n}\n',
    ],
    [
      'java',
      'public class Main {\n    public static void main(String[] args) {\n        System.out.println("hi");\n    }\n}\n',
    ],
    [
      'csharp',
      'using System;\nnamespace App {\n  class P { static void Main() { Console.WriteLine("hi"); } }\n}\n',
    ],
    ['cpp', '#include <iostream>\nint main() {\n  std::cout << "hi" << std::endl;\n}\n'],
    ['c', '#include <stdio.h>\nint main(void) {\n  printf("hi\\n");\n  return 0;\n}\n'],
    ['php', '<?php\n$name = "x";\necho $name;\n'],
    ['ruby', 'require \'json\'\n\ndef greet(name)\n  puts "hi #{name}"\nend\n'],
    ['sql', 'SELECT id, title FROM snippets WHERE user_id = $1 ORDER BY updated_at DESC;'],
    ['bash', '#!/usr/bin/env bash\nset -e\nfor f in *.txt; do\n  echo "$f"\ndone\n'],
    ['html', '<!doctype html>\n<html><body><div class="x">Hi</div></body></html>\n'],
    ['css', '.button {\n  color: red;\n  padding: 4px;\n}\n'],
    ['json', '{"name": "tavrin", "version": "0.1.4"}'],
    ['markdown', '# Notes\n\n- first point\n- see [docs](https://example.com)\n'],
    [
      'kotlin',
      'data class User(val name: String)\n\nfun main() {\n    val u = User("x")\n    println(u)\n}\n',
    ],
    [
      'swift',
      'import Foundation\n\nfunc greet(_ name: String) -> String {\n    guard let first = name.first else { return "" }\n    return String(first)\n}\n',
    ],
    ['plaintext', 'Remember to buy milk and eggs.'],
    ['plaintext', ''],
  ])('recognises %s', (language, code) => {
    expect(detectLanguage(code)).toBe(language);
  });
});

describe('languageNamedIn', () => {
  it.each([
    ['Write a function that reverses a string in Python', 'python'],
    ['a bash script to back up my home folder', 'bash'],
    ['parse a CSV file in C', 'c'],
    ['sort a vector using C++', 'cpp'],
    ['a golang http server', 'go'],
    ['reverse a list', undefined],
    ['create a react component', undefined],
  ])('%s → %s', (prompt, language) => {
    expect(languageNamedIn(prompt)).toBe(language);
  });
});
