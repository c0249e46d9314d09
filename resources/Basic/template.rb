#!/usr/bin/env ruby

def main
  puts "Hello, world!"
end

main
